// The patient header in its two forms: the "Patient Information" block of the report pages and
// the framed header of the ECG and stage pages.

#include "zave/core/helpers.h"
#include "zave/print/print_menu_view.h"

#include "label_layout.h"
#include "print_texts.h"
#include "page_constants.h"

#include <algorithm>

using namespace zave::print;

namespace {

constexpr COLORREF kBarGrey = RGB(200, 200, 200);
constexpr COLORREF kValueColor = RGB(0, 0, 250);

// Labels of the block's lines, by kind.
constexpr unsigned kPatientLabels[] = {2178, 2177, 2181, 2179, 2180, 2221, 2408, 2416};
// Labels of the contact lines, indexed by the kinds contactValue uses: address, city, state, zip
// code, telephone, profession, e-mail.
constexpr unsigned kContactLabels[] = {2184, 2185, 2186, 2187, 2188, 2182, 2190};

// Kind 5 (weight and height) is indented by two spaces; kinds outside 0..7 get an empty label.
std::string PatientLabel(int kind)
{
    if (kind == 5)
        return "  " + ResText(2221);
    return kind >= 0 && kind < 8 ? ResText(kPatientLabels[kind]) : std::string();
}

std::string ContactLabel(int kind) { return kind >= 0 && kind < 7 ? ResText(kContactLabels[kind]) : std::string(); }

}  // namespace

// Reloads the configuration into m_Plan.config and rebuilds both field lists in kind order. Name,
// identity, age, weight/height and insurance are always listed, while sex, birth date and
// nationality follow their switches; the address switch brings in kinds 0..3 together. Returns 500
// per row of the longer list plus 1000, so 8 patient fields and 1 contact field give 5000.
int CPrintMenuView::BuildPatientFieldLists()
{
    m_Plan.config = LoadPrintConfig(CPrintMenuControl::kTemporaryConfig);
    const TConfigPrint& c = m_Plan.config;
    TPrintJobState& state = m_Study.GetPrintJobState();
    state.patientFields.clear();
    state.contactFields.clear();
    const bool patient[8] = {true, true, c.PatientSex != 0, c.PatientDateOfBirth != 0,
                             true, true, c.PatientNationality != 0, true};
    for (int kind = 0; kind < 8; ++kind)
        if (patient[kind])
            state.patientFields.push_back(kind);
    const bool contact[7] = {c.PatientAddress != 0,   c.PatientAddress != 0,   c.PatientAddress != 0,
                             c.PatientAddress != 0,   c.PatientTelephone != 0, c.PatientProfetion != 0,
                             c.PatientEmail != 0};
    for (int kind = 0; kind < 7; ++kind)
        if (contact[kind])
            state.contactFields.push_back(kind);
    return static_cast<int>(std::max(state.patientFields.size(), state.contactFields.size())) * 500 + 1000;
}

// Draws the title bar and two columns of label and value rows: patient fields at x 400 and contact
// fields at x 10000. Row i lies 1800 + 500 * i below the block's top, and the return is the top
// less 500 per row of the longer list.
int CPrintMenuView::DrawPatientInformation(CDC* dc, CPrintInfo* info, int y)
{
    const DrawStateScope drawState(*dc);
    RECT& r = info->m_rectDraw;
    // Writes the print info's drawing area, so drawing after this call sees the block's top as the
    // area's top.
    r.top = -y;
    const int top = r.top;
    const PrintPatient patient = m_Study.GetPatientData().value_or(PrintPatient{});
    const TPrintJobState& state = m_Study.GetPrintJobState();

    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const RECT bar{r.left + 300, top - 1350 + 700, r.left + 300 + Width(r) - 600, top - 1350};
    dc->FillSolidRect(&bar, kBarGrey);
    dc->SelectObject(PrintFont(600, FW_BOLD));
    dc->SetTextColor(kValueColor);
    const std::string title = ResText(2176);
    dc->TextOut(r.left + (Width(r) - dc->GetTextExtent(title).cx) / 2, top - 700, title);

    const CFont labelFont = PrintFont(500, FW_BOLD);
    const CFont valueFont = PrintFont(500, FW_NORMAL);
    dc->SelectObject(valueFont);
    int widest = 0;
    // Every label the block can show is measured, whether shown or not, and in the value font, so
    // this width floor does not depend on which fields are switched on.
    for (unsigned id : {2177u, 2178u, 2179u, 2180u, 2181u, 2221u, 2408u, 2182u, 2184u, 2185u, 2186u, 2187u, 2188u, 2190u})
        widest = std::max(widest, static_cast<int>(dc->GetTextExtent(ResText(id)).cx));
    // The values of each column start after its widest label as this language draws it; a value
    // ends before the next column's label, or before the page's edge.
    dc->SelectObject(labelFont);
    std::vector<std::string> patientLabels, contactLabels;
    for (const int kind : state.patientFields)
        patientLabels.push_back(PatientLabel(kind));
    for (const int kind : state.contactFields)
        contactLabels.push_back(ContactLabel(kind));
    const int valueX = ValueColumnAfter(*dc, 400, patientLabels, widest + 1000);
    const int contactValueX = ValueColumnAfter(*dc, 10000, contactLabels, widest + 1000 + 10000);
    const int pageRight = r.left + Width(r) - 300;

    const std::tm now = m_Clock();
    const auto patientValue = [&](int kind) -> std::string {
        switch (kind) {
        case 0: return FormatCLocale("  %s, %s", patient.familyName.c_str(), patient.firstName.c_str());
        case 1: return FormatCLocale("  %-50s", patient.identity.c_str());
        case 2: return FormatCLocale("  %s", patient.sex.c_str());
        case 3:
            if (!patient.birthDate || !patient.birthDate->isValid())
                return std::string();
            return "  " + FormatPrintDay(*patient.birthDate);
        case 4: {
            // A missing birth date gives age 0. The unit text gets a trailing space for an age of
            // 1 and an 's' otherwise, so both have the same length.
            const long age = patient.birthDate ? CalendarAge(*patient.birthDate, DateOf(now)) : 0;
            return FormatCLocale("  %ld %s%c", age, ResText(2301).c_str(), age == 1 ? ' ' : 's');
        }
        case 5: return WeightHeightText(m_Study.FormatWeight(), m_Study.GetHeight(), "   ");
        case 6: return FormatCLocale("  %s", patient.nationality.c_str());
        case 7: return FormatCLocale("  %s", patient.insurance.c_str());
        default: return std::string();
        }
    };
    const auto contactValue = [&](int kind) -> std::string {
        switch (kind) {
        case 0: return FormatCLocale("  %-50s", patient.address.c_str());
        case 1: return FormatCLocale("  %-30s", patient.city.c_str());
        case 2: return FormatCLocale("  %-30s", patient.state.c_str());
        case 3: return FormatCLocale("  %-10s", patient.zipCode.c_str());
        case 4: return FormatCLocale("  %-15s", patient.phone.c_str());
        case 5: return FormatCLocale("  %-50s", patient.profession.c_str());
        case 6: return FormatCLocale("  %-50s", patient.email.c_str());
        default: return std::string();
        }
    };
    for (size_t i = 0; i < state.patientFields.size() && i < 8; ++i) {
        const int kind = state.patientFields[i];
        const int rowY = top - 1800 - 500 * static_cast<int>(i);
        dc->SelectObject(labelFont);
        dc->SetTextColor(kLabelColor);
        dc->TextOut(400, rowY, PatientLabel(kind));
        dc->SelectObject(valueFont);
        dc->SetTextColor(kValueColor);
        // A patient value stops before the contact column when a contact row shares its line;
        // otherwise it runs to the page's right margin.
        TextOutBefore(*dc, valueX, rowY, patientValue(kind), i < state.contactFields.size() ? 10000 - kLabelGap : pageRight);
    }
    for (size_t i = 0; i < state.contactFields.size() && i < 7; ++i) {
        const int kind = state.contactFields[i];
        const int rowY = top - 1800 - 500 * static_cast<int>(i);
        dc->SelectObject(labelFont);
        dc->SetTextColor(kLabelColor);
        dc->TextOut(10000, rowY, ContactLabel(kind));
        dc->SelectObject(valueFont);
        dc->SetTextColor(kValueColor);
        TextOutBefore(*dc, contactValueX, rowY, contactValue(kind), pageRight);
    }
    // Rows are counted from both lists, so the returned y lies below the longer column.
    const int rows = static_cast<int>(std::max(state.patientFields.size(), state.contactFields.size()));
    return top - rows * 500;
}

// Kinds 1 to 3 are cast to the page list and kind 4 reads the ECG list. The page's entry gives an
// event index whose ECG row holds the text. Any other kind, or a missing entry or row, draws the
// header with empty interpretation text.
void CPrintMenuView::DrawStagePageHeader(CDC* dc, const RECT& header, int pageIndex, int kind)
{
    std::string text;
    if (kind >= 1 && kind <= 4) {
        // The interpretation of the stage is kept (and edited) with its 12-lead row.
        const StagePageKind list = kind == 4 ? StagePageKind::Ecg : static_cast<StagePageKind>(kind);
        const TStageTables& tables = m_Study.GetPrintJobState().stageTables;
        if (const TStageRow* entry = tables.PageEntry(list, pageIndex))
            if (const TStageRow* row = tables.EventRow(StagePageKind::Ecg, entry->EventIndex))
                text = row->Interpretation;
    }
    DrawHeaderForm(dc, header, HeaderForm::Stage, text);
}

void CPrintMenuView::DrawEcgPageHeader(CDC* dc, const RECT& header, int pageIndex, int kind)
{
    // Kind 5 is the main ECG page, headed by the study's own interpretation; every other kind goes
    // through the stage lookup.
    if (kind != 5) {
        DrawStagePageHeader(dc, header, pageIndex, kind);
        return;
    }
    DrawHeaderForm(dc, header, HeaderForm::Ecg, m_Study.GetInterpretation());
}

void CPrintMenuView::DrawPrintHeader(CDC* dc, const RECT& header)
{
    DrawHeaderForm(dc, header, HeaderForm::View, m_Study.GetInterpretation());
}

// Draws a header frame with its origin at the header's corner, split into quarters of its width.
// The first quarter holds the patient lines. The second holds either the institution name (ECG and
// stage forms lying less than 1000 below y 0) or the main view's medication and
// additional-information boxes. The interpretation spans the last two quarters.
void CPrintMenuView::DrawHeaderForm(CDC* dc, const RECT& header, HeaderForm form, const std::string& text)
{
    const OriginScope origin(*dc, header);
    const DrawStateScope drawState(*dc);
    const int w = Width(header);
    const int h = Height(header);
    const bool coloured = form != HeaderForm::View;

    // The institution's name in a grey band above the frame, where the page leaves room for it
    // (a lying page's top margin). An upright ECG page has no room there: the name heads the
    // frame's second column, which only the main view's header fills.
    const int above = -header.top;
    // With a header 27000 wide, k is 6750, so the second column starts at 6850 and the
    // interpretation box at 13600.
    const int k = std::abs(w) >> 2;
    // above is how far the header's top lies below y 0. At 1000 or more, the band is drawn over
    // the frame at y 100 to 1000 instead of the name column.
    const bool institutionColumn = above < 1000 && form != HeaderForm::View;
    constexpr int institutionBottom = -1240;
    if (above >= 1000) {
        const RECT band{0, 1000, w, 100};
        dc->FillSolidRect(&band, kBarGrey);
        dc->SelectObject(PrintFont(800, 800));
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        const std::string name = m_Study.GetInstitutionName();
        dc->TextOut((w - dc->GetTextExtent(name).cx) / 2, 950, name);
    } else if (form != HeaderForm::View) {
        dc->SelectObject(PrintFont(350, FW_BOLD));
        dc->SetTextColor(kLabelColor);
        RECT column{100 + k, -100, 2 * k, institutionBottom};
        dc->DrawText(m_Study.GetInstitutionName(), &column, DT_LEFT | DT_TOP | DT_WORDBREAK);
    }

    dc->MoveTo(0, 0);
    dc->LineTo(w, 0);
    dc->LineTo(w, h);
    dc->LineTo(0, h);
    dc->LineTo(0, 0);

    const CFont valueFont = PrintFont(350, FW_NORMAL);
    const CFont labelFont = PrintFont(350, FW_BOLD);
    const PrintPatient patient = m_Study.GetPatientData().value_or(PrintPatient{});
    const TConfigPrint& config = m_Plan.config;
    // m_Plan.config is whichever one BuildInstitutionItems or BuildPatientFieldLists loaded last;
    // only the stage form hides the sex and birth rows by it.
    const bool sexRow = form != HeaderForm::Stage || config.PatientSex;
    const bool birthRow = form != HeaderForm::Stage || config.PatientDateOfBirth;

    struct Line {
        unsigned label;
        std::string value;
    };
    std::vector<Line> lines{{2217, FormatCLocale("%s, %s", patient.familyName.c_str(), patient.firstName.c_str())},
                            {2218, patient.identity}};
    if (sexRow)
        lines.push_back({2219, patient.sex});
    if (birthRow)
        lines.push_back({2220, patient.birthDate ? FormatPrintDay(*patient.birthDate) : std::string()});
    lines.push_back({2221, WeightHeightText(m_Study.FormatWeight(), m_Study.GetHeight(), "")});
    lines.push_back({2222, m_Study.GetOperator()});
    lines.push_back({2223, m_Study.GetAttendantName()});
    lines.push_back({2224, m_Study.GetReferringPhysician()});

    dc->SetTextAlign(TA_LEFT | TA_TOP);
    // The values stand at x = 2700, or further right when a label in this language reaches it,
    // and end before the next column: the institution's name or the boxes of the main view's
    // header, else the interpretation.
    dc->SelectObject(labelFont);
    std::vector<std::string> labels;
    for (const Line& line : lines)
        labels.push_back(ResText(line.label));
    const int valueX = ValueColumnAfter(*dc, 100, labels, 2700);
    for (size_t row = 0; row < lines.size(); ++row) {
        const int y = -100 - 380 * static_cast<int>(row);
        const bool besideSecondColumn = form == HeaderForm::View || (institutionColumn && y > institutionBottom);
        // Rows level with the institution column (y above -1240) end before it, and lower rows run
        // on to the interpretation. The view form's rows always stop before its boxes. With 380
        // between rows, the fourth row at -1240 is the first to run on.
        const int right = (besideSecondColumn ? 100 + k : 100 + 2 * k) - kLabelGap;
        dc->SelectObject(labelFont);
        if (coloured)
            dc->SetTextColor(kLabelColor);
        dc->TextOut(100, y, ResText(lines[row].label));
        // The patient's name stays in the label font.
        if (row != 0)
            dc->SelectObject(valueFont);
        if (coloured)
            dc->SetTextColor(kValueColor);
        TextOutBefore(*dc, valueX, y, lines[row].value, right);
    }

    // Draws a bold title at the given point and wraps the body inside its area in the value font,
    // setting colours only in the coloured forms.
    const auto box = [&](const std::string& title, POINT at, const std::string& body, RECT area) {
        dc->SelectObject(labelFont);
        if (coloured)
            dc->SetTextColor(kLabelColor);
        dc->TextOut(at.x, at.y, title);
        dc->SelectObject(valueFont);
        if (coloured)
            dc->SetTextColor(kValueColor);
        dc->DrawText(body, &area, DT_LEFT | DT_TOP | DT_WORDBREAK);
    };
    if (form == HeaderForm::View) {
        box(FormatResourceString(2225, ""), {100 + k, -100}, m_Study.GetMedication(), {100 + k, -480, 2 * k, -2000});
        box(FormatResourceString(2226, ""), {100 + k, -2000}, m_Study.GetAditionalInfo(),
            {100 + k, -2380, 2 * k, -3520});
    }
    box(ResText(2227), {100 + 2 * k, -100}, text, {100 + 2 * k, -480, 4 * k, -3520});
}
