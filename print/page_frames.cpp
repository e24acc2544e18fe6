// The page frames: the institution header with its logo at the top of the report and results
// pages, and the footer line with the patient, the study date and the page number.

#include "zave/core/helpers.h"
#include "zave/log.h"
#include "zave/paths.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/print_settings.h"

#include "print_texts.h"

namespace zave::print {

namespace {

// Resource string id of the message shown to the user when a logo file exists but cannot be used;
// it is formatted with the configured file name.
constexpr unsigned kLogoMessage = 4470;

}  // namespace

// Reads the logo named by the LogoFileName setting. A missing file is only logged as information;
// any other problem is logged as a warning and also shown through the study. The logo object is
// returned in every case, so callers test its image, not its problem.
std::shared_ptr<const LogoFile> ReadLogoForJob(PrintStudy& study)
{
    const std::string name = ReadSettingsText("LogoFileName");
    // An empty setting becomes an empty path instead of going through MapWindowsPath, which leaves
    // that case to LoadLogoFile.
    auto logo = std::make_shared<LogoFile>(LoadLogoFile(name.empty() ? std::filesystem::path()
                                                                     : zave::paths::MapWindowsPath(name)));
    if (!logo->problem.empty()) {
        const std::string note = "The logo " + name + " is left out of the printed pages: " + logo->problem;
        if (logo->missing)
            zave::log::Info(note);
        else
            zave::log::Warning(note);
        // A logo that is not there is simply not printed; one that is there but cannot be is
        // worth telling.
        if (!logo->missing)
            study.ShowPrintMessage(FormatResourceString(kLogoMessage, name.c_str()));
    }
    return logo;
}

}  // namespace zave::print

using namespace zave::print;

namespace {

constexpr COLORREF kBandGrey = RGB(200, 200, 200);
constexpr COLORREF kNameColor = RGB(120, 0, 250);
constexpr COLORREF kTitleColor = RGB(50, 0, 250);
constexpr COLORREF kContactColor = RGB(0, 0, 250);

}  // namespace

// Reloads the configuration into m_Plan.config and rebuilds the job's contact parts as kinds 0 to
// 3 (address, telephone, fax, e-mail) in that order. With only address and e-mail on, the list is
// {0, 3}. The returned 3500 does not depend on the switches.
int CPrintMenuView::BuildInstitutionItems()
{
    // DrawHeaderForm reads m_Plan.config later, so this reload also changes what that header
    // shows.
    m_Plan.config = LoadPrintConfig(CPrintMenuControl::kTemporaryConfig);
    const TConfigPrint& c = m_Plan.config;
    std::vector<int>& items = m_Study.GetPrintJobState().institutionItems;
    items.clear();
    const int switches[4] = {c.InstitutionAddress, c.InstitutionTelephone, c.InstitutionFax, c.InstitutionEmail};
    for (int kind = 0; kind < 4; ++kind)
        if (switches[kind])
            items.push_back(kind);
    return 3500;
}

// The items are rebuilt first because the configured band reads them; the return is 3100 on the
// first page and 2100 on the others.
int CPrintMenuView::DrawInstitutionHeader(CDC* dc, CPrintInfo* info, BOOL firstPage)
{
    BuildInstitutionItems();
    DrawHeaderBand(dc, info, firstPage, true);
    return firstPage ? 3100 : 2100;
}

// Leaves the item list alone, since the plain band never reads it, and returns the y lying 1600
// (first page) or 600 below the area's top.
int CPrintMenuView::DrawPlainInstitutionHeader(CDC* dc, CPrintInfo* info, BOOL firstPage)
{
    DrawHeaderBand(dc, info, firstPage, false);
    return info->m_rectDraw.top - (firstPage ? 1600 : 600);
}

void CPrintMenuView::DrawHeaderBand(CDC* dc, CPrintInfo* info, BOOL firstPage, bool configured)
{
    const DrawStateScope state(*dc);
    const RECT& r = info->m_rectDraw;
    const int w = Width(r);
    // depth(d) is the y lying d below the area's top, so the grey band spans depth 0 to 1500 and
    // the logo fills the band's left 1500-wide square.
    const auto depth = [&](int d) { return r.top - d; };

    dc->SelectObject(PrintFont(800, 800));
    const RECT band{r.left + 300, depth(0), r.left + w - 300, depth(1500)};
    dc->FillSolidRect(&band, kBandGrey);

    std::shared_ptr<const LogoFile> logo = m_Plan.logo;
    // Without a logo cached in the plan, the file is read again on each call, which can show the
    // problem message again.
    if (!logo)
        logo = ReadLogoForJob(m_Study);
    if (logo->image) {
        const QImage& image = *logo->image;
        // Squeezed into the square whatever its shape.
        dc->StretchImage(RECT{r.left + 300, depth(0), r.left + 1800, depth(1500)}, image,
                         RECT{0, 0, image.width(), image.height()});
    }

    dc->SetTextAlign(TA_CENTER | TA_TOP);
    if (configured)
        dc->SetTextColor(kNameColor);
    // The name sits near the top of the band. The title at depth 1900 falls below the band and is
    // drawn only on the first page.
    dc->TextOut(r.left + w / 2, depth(100), m_Study.GetInstitutionName());
    if (firstPage) {
        if (configured)
            dc->SetTextColor(kTitleColor);
        dc->TextOut(r.left + w / 2, depth(1900), ResText(2174));
    }

    dc->SelectObject(PrintFont(300, FW_BOLD));
    const PrintInstitution row = m_Study.GetInstitutionRow().value_or(PrintInstitution{});
    std::string contact;
    if (configured) {
        const std::string parts[4] = {ResText(2184) + row.address, "   Tel:  " + row.telephone, "   Fax:  " + row.fax,
                                      "   E-Mail:  " + row.email};
        // The configured line follows the order of institutionItems and skips kinds outside 0..3.
        // It stays empty when the study has no institution row, and telephone, fax and e-mail are
        // added even when their values are empty.
        if (m_Study.GetInstitutionRow())
            for (const int item : m_Study.GetPrintJobState().institutionItems)
                if (item >= 0 && item < 4)
                    contact += parts[item];
        dc->SetTextColor(kContactColor);
    } else {
        // The plain line always starts with the address and adds the other parts only when they
        // are not empty.
        contact = row.address;
        if (!row.telephone.empty())
            contact += "     Tel: " + row.telephone;
        if (!row.fax.empty())
            contact += "    Fax: " + row.fax;
        if (!row.email.empty())
            contact += "    e-mail: " + row.email;
    }
    dc->TextOut(r.left + w / 2, depth(1050), contact);
}

// Draws the footer 1000 above the area's bottom. The optional page number is right-aligned 300 in
// from the right edge, the patient's name starts at 8000 from the left, and the study date starts
// 300 past the name's drawn end. Returns the area's bottom.
int CPrintMenuView::DrawStudyFooter(CDC* dc, CPrintInfo* info, BOOL pageNumber)
{
    const DrawStateScope state(*dc);
    const RECT& r = info->m_rectDraw;
    const int y = r.bottom + 1000;
    dc->SelectObject(PrintFont(300, FW_NORMAL));
    if (pageNumber) {
        dc->SetTextAlign(TA_RIGHT | TA_TOP);
        dc->TextOut(r.right - 300, y,
                    FormatResourceString(2175, static_cast<int>(info->m_nCurPage), static_cast<int>(info->GetMaxPage())));
    }
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const PrintPatient patient = m_Study.GetPatientData().value_or(PrintPatient{});
    const std::string name = FormatCLocale("  %s %s", patient.firstName.c_str(), patient.familyName.c_str());
    dc->TextOut(r.left + 8000, y, name);
    if (const std::optional<std::tm> date = m_Study.GetStudyDateTime())
        dc->TextOut(r.left + 8300 + dc->GetTextExtent(name).cx, y, FormatPrintDay(DateOf(*date)));
    return r.bottom;
}
