/*
 * Lets the user pick a printer, a paper, an orientation and four print-format lists: lead layout,
 * rhythm lead, first lead and scale. PrinterFormatOptions holds an index into each list and a flag
 * that only its Select method sets. ApplyTo therefore replaces just the fields the user picked and
 * keeps the rest of the given CPrintFormat. Picking a layout swaps in that layout's first leads
 * and resets the first lead to the list's start. The dialog fills its combo boxes from the options
 * before connecting their change signals, so only the user's picks reach them. GetChoice reads
 * back the printer, paper and orientation.
 */
#include "zave/shell/choose_printer_dialog.h"

#include "zave/docview/wnd.h"
#include "zave/settings_pages/format_page.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/ui_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using zave::docview::SetControlId;
using zave::settings_pages::PrintFormatChoices;
using zave::widgets::DlgText;

namespace zave::shell {

namespace {

constexpr UINT kNoneText = 2289;  // "None", no rhythm strip
constexpr int kFirstLayout = 7;   // "4 : 3 "
// SelectScale accepts only indexes into this array, and GetScale returns the value at the chosen
// one.
constexpr int kScaleValues[] = {50, 100, 200};

// Nothing is checked here; every caller passes an index that SelectLayout accepted or
// kFirstLayout.
const PrintFormatChoices::Layout& LayoutAt(int index) { return PrintFormatChoices::Layouts()[std::size_t(index)]; }

}  // namespace

// ---- the four lists ------------------------------------------------------------------------

PrinterFormatOptions::PrinterFormatOptions()
    : layout_(kFirstLayout), firstLeads_(PrintFormatChoices::FirstLeadsOf(LayoutAt(kFirstLayout).text))
{
}

const std::vector<std::string>& PrinterFormatOptions::LayoutTexts()
{
    // Built once, on first use, from the layout table, so a layout's index in this list is also
    // its index in Layouts().
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        for (const PrintFormatChoices::Layout& layout : PrintFormatChoices::Layouts())
            all.push_back(layout.text);
        return all;
    }();
    return texts;
}

const std::vector<std::string>& PrinterFormatOptions::ScaleTexts() { return PrintFormatChoices::Scales(); }

const std::vector<std::string>& PrinterFormatOptions::LeadNames() { return PrintFormatChoices::LeadNames(); }

void PrinterFormatOptions::SelectLayout(int index)
{
    // Out-of-range indexes are ignored, including the -1 a QComboBox reports while it is empty.
    if (index < 0 || index >= int(LayoutTexts().size()))
        return;
    layout_ = index;
    firstLeads_ = PrintFormatChoices::FirstLeadsOf(LayoutAt(index).text);
    // The old first-lead index may not exist in the new list, so it restarts at 0. Both flags are
    // set, so ApplyTo uses the new layout together with its first lead.
    firstLead_ = 0;
    layoutChosen_ = firstLeadChosen_ = true;
}

void PrinterFormatOptions::SelectRhythm(int index)
{
    // Index 0 is "None" and 1 to N are the lead names, so the list has one entry more than
    // LeadNames and index == size is allowed.
    if (index < 0 || index > int(LeadNames().size()))
        return;
    rhythm_ = index;
    rhythmChosen_ = true;
}

void PrinterFormatOptions::SelectFirstLead(int index)
{
    if (index < 0 || index >= int(firstLeads_.size()))
        return;
    firstLead_ = index;
    firstLeadChosen_ = true;
}

void PrinterFormatOptions::SelectScale(int index)
{
    if (index < 0 || index >= int(std::size(kScaleValues)))
        return;
    scale_ = index;
    scaleChosen_ = true;
}

int PrinterFormatOptions::GetColumns() const { return LayoutAt(layout_).columns; }
int PrinterFormatOptions::GetRows() const { return LayoutAt(layout_).rows; }
// Removes the "None" slot: list index 1 is LeadNames()[0].
int PrinterFormatOptions::GetRhythmLead() const { return rhythm_ == 0 ? kNoRhythmLead : rhythm_ - 1; }

int PrinterFormatOptions::GetFirstLead() const
{
    // Maps the name chosen in the layout's short list to its position in the full lead list; e.g.
    // "AVR" under "1 : 3 " gives AVR's position there. A name that is not found gives 0.
    const std::vector<std::string>& names = LeadNames();
    const auto at = std::find(names.begin(), names.end(), firstLeads_[std::size_t(firstLead_)]);
    return at == names.end() ? 0 : int(at - names.begin());
}

int PrinterFormatOptions::GetScale() const { return kScaleValues[scale_]; }

CPrintFormat PrinterFormatOptions::ApplyTo(const CPrintFormat& f) const
{
    // Paper format, speed, background, measurements and beat colour always come from f; only the
    // four lists can change.
    const bool layout = layoutChosen_;
    return CPrintFormat(layout ? GetRows() : f.GetRows(), layout ? GetColumns() : f.GetColums(), f.GetFormat(),
                        f.GetSpeed(), rhythmChosen_ ? GetRhythmLead() : f.GetRithmCh(),
                        firstLeadChosen_ ? GetFirstLead() : f.GetFirstLead(), f.GetBkFormat(),
                        scaleChosen_ ? GetScale() : f.GetmmPermV(), f.GetMeasurementsBeat(), f.GetMeasurementsEcg(),
                        f.GetMeasurementsTable(), f.GetBeatSelectColor());
}

// ---- the dialog ----------------------------------------------------------------------------

const std::vector<QPageSize::PageSizeId>& CChoosePrinterDialog::Papers()
{
    // The combo box lists the papers in this order, and GetChoice indexes this vector by the
    // combo's index.
    static const std::vector<QPageSize::PageSizeId> papers = {QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                                               QPageSize::A3, QPageSize::A5};
    return papers;
}

CChoosePrinterDialog::CChoosePrinterDialog(const PrintSetupChoice& current, QWidget* parent) : QDialog(parent)
{
    const UINT t = kTemplateId;
    setWindowTitle(DlgText(t, "caption", "Select Printer"));
    auto* layout = new QVBoxLayout(this);

    auto* printerForm = new QFormLayout();
    printers_ = new QComboBox(this);
    SetControlId(printers_, kPrinterList);
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    // With no printer installed the list holds one disabled placeholder, and GetChoice then leaves
    // the printer empty.
    if (installed.isEmpty()) {
        printers_->addItem(DlgText(t, "no_printer", "No printer installed: the pages go to a PDF file"));
        printers_->setEnabled(false);
    } else {
        printers_->addItems(installed);
        const QString chosen = current.printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : current.printer;
        // A saved printer that is no longer installed gives indexOf -1, which falls back to the
        // first entry.
        printers_->setCurrentIndex(std::max(0, int(installed.indexOf(chosen))));
    }
    printerForm->addRow(DlgText(t, "label_printer", "Printer:"), printers_);
    papers_ = new QComboBox(this);
    SetControlId(papers_, kPaperList);
    for (QPageSize::PageSizeId id : Papers())
        papers_->addItem(QPageSize::name(id));
    const auto paper = std::find(Papers().begin(), Papers().end(), current.paper.id());
    // A paper that is not in the list falls back to the first one, A4.
    papers_->setCurrentIndex(paper == Papers().end() ? 0 : int(paper - Papers().begin()));
    printerForm->addRow(DlgText(t, "label_paper", "Paper:"), papers_);
    layout->addLayout(printerForm);

    auto* orientationBox = new QGroupBox(DlgText(t, "group_orientation", "Orientation"), this);
    auto* orientationRow = new QHBoxLayout(orientationBox);
    orientation_ = new QButtonGroup(this);
    // Each button is registered in the group under its control id, so checkedId returns
    // kPortraitButton or kLandscapeButton.
    const auto radio = [&](int id, const char* key, const char* fallback) {
        auto* button = new QRadioButton(DlgText(t, key, fallback), orientationBox);
        SetControlId(button, id);
        orientation_->addButton(button, id);
        orientationRow->addWidget(button);
        return button;
    };
    radio(kPortraitButton, "portrait", "Portrait")->setChecked(current.portrait);
    radio(kLandscapeButton, "landscape", "Landscape")->setChecked(!current.portrait);
    layout->addWidget(orientationBox);

    auto* formatBox = new QGroupBox(DlgText(t, "group_format", "Format Options"), this);
    auto* formatForm = new QFormLayout(formatBox);
    const auto list = [&](int id, const char* key, const char* fallback) {
        auto* combo = new QComboBox(formatBox);
        SetControlId(combo, id);
        formatForm->addRow(DlgText(t, key, fallback), combo);
        return combo;
    };
    QComboBox* layouts = list(kLayoutList, "label_layout", "Lead Distribution:");
    for (const std::string& text : PrinterFormatOptions::LayoutTexts())
        layouts->addItem(QString::fromStdString(text));
    layouts->setCurrentIndex(options_.GetLayoutIndex());
    QComboBox* rhythm = list(kRhythmList, "label_rhythm", "Rythm Lead:");
    rhythm->addItem(zave::widgets::ResString(kNoneText));
    for (const std::string& name : PrinterFormatOptions::LeadNames())
        rhythm->addItem(QString::fromStdString(name));
    rhythm->setCurrentIndex(options_.GetRhythmIndex());
    firstLeads_ = list(kFirstLeadList, "label_first", "First Lead:");
    FillFirstLeads();
    QComboBox* scales = list(kScaleList, "label_scale", "Scale mm/mV");
    for (const std::string& text : PrinterFormatOptions::ScaleTexts())
        scales->addItem(QString::fromStdString(text));
    scales->setCurrentIndex(options_.GetScaleIndex());
    layout->addWidget(formatBox);
    layout->addWidget(zave::widgets::OkCancel(this, t));

    // The lists were filled before these: only the user's choices reach the options.
    connect(layouts, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The options change first, so the refilled first-lead list belongs to the new layout.
        options_.SelectLayout(index);
        FillFirstLeads();
    });
    connect(rhythm, &QComboBox::currentIndexChanged, this, [this](int index) { options_.SelectRhythm(index); });
    connect(firstLeads_, &QComboBox::currentIndexChanged, this, [this](int index) { options_.SelectFirstLead(index); });
    connect(scales, &QComboBox::currentIndexChanged, this, [this](int index) { options_.SelectScale(index); });
}

void CChoosePrinterDialog::FillFirstLeads()
{
    // Clearing and refilling would otherwise emit currentIndexChanged into SelectFirstLead, and a
    // refill would count as the user's pick.
    const QSignalBlocker refill(firstLeads_);
    firstLeads_->clear();
    for (const std::string& name : options_.GetFirstLeads())
        firstLeads_->addItem(QString::fromStdString(name));
    // Selects the index the options hold, which is 0 right after a layout change.
    firstLeads_->setCurrentIndex(options_.GetFirstLeadIndex());
}

PrintSetupChoice CChoosePrinterDialog::GetChoice() const
{
    PrintSetupChoice choice;
    // A disabled list holds only the placeholder text, so no printer name is set.
    if (printers_->isEnabled())
        choice.printer = printers_->currentText();
    // max guards against -1 from an empty paper list.
    choice.paper = QPageSize(Papers()[std::size_t(std::max(0, papers_->currentIndex()))]);
    // Anything other than landscape counts as portrait, including -1 when no button is checked.
    choice.portrait = orientation_->checkedId() != kLandscapeButton;
    return choice;
}

}  // namespace zave::shell
