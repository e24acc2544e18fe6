#pragma once
// The print set-up ("Select Printer", template 228): the printer, its paper and orientation, and
// the "Format Options" group of four lists (lead layout, rhythm lead, first lead, scale) whose
// choices go to the Normal print format. PrinterFormatOptions keeps the four lists consistent;
// CChoosePrinterDialog shows them and the printer's choices.

#include "zave/core/print_format.h"

#include "zave/wintypes.h"

#include <QDialog>
#include <QPageSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;

namespace zave::shell {

// The four lists as indexes into their entries. They start on "4 : 3 ", no rhythm lead ("None"),
// D1 and "10". Choosing a layout refills the first-lead list for it and selects D1; the other
// lists keep their own value. Only the values of lists the user chose (a layout choice chooses
// the first lead too) change a format they are applied to.
class PrinterFormatOptions {
public:
    static constexpr int kNoRhythmLead = CPrintFormat::kNoRhythmStrip;

    PrinterFormatOptions();

    // The layout texts ("4 : 3 ": columns, then rows) and the scale texts ("5", "10", "20").
    static const std::vector<std::string>& LayoutTexts();
    static const std::vector<std::string>& ScaleTexts();
    // The twelve lead names; the rhythm list shows "None" before them.
    static const std::vector<std::string>& LeadNames();

    void SelectLayout(int index);
    void SelectRhythm(int index);  // 0 "None", then lead index + 1
    void SelectFirstLead(int index);
    void SelectScale(int index);

    int GetLayoutIndex() const { return layout_; }
    int GetRhythmIndex() const { return rhythm_; }
    int GetFirstLeadIndex() const { return firstLead_; }
    int GetScaleIndex() const { return scale_; }
    // The first leads the chosen layout offers.
    const std::vector<std::string>& GetFirstLeads() const { return firstLeads_; }

    int GetColumns() const;
    int GetRows() const;
    int GetRhythmLead() const;  // a lead index, or kNoRhythmLead
    int GetFirstLead() const;   // a lead index
    int GetScale() const;       // mmPermV: 50, 100 or 200

    bool IsChanged() const { return layoutChosen_ || rhythmChosen_ || firstLeadChosen_ || scaleChosen_; }
    // The format with the values of the lists the user chose; everything else stays.
    CPrintFormat ApplyTo(const CPrintFormat& format) const;

private:
    int layout_ = 0;
    int rhythm_ = 0;
    int firstLead_ = 0;
    int scale_ = 1;
    std::vector<std::string> firstLeads_;
    bool layoutChosen_ = false;
    bool rhythmChosen_ = false;
    bool firstLeadChosen_ = false;
    bool scaleChosen_ = false;
};

// What Print Setup chose: the printer (empty when none is installed: the pages then go to a PDF
// file), the paper and whether it is upright.
struct PrintSetupChoice {
    QString printer;
    QPageSize paper = QPageSize(QPageSize::A4);
    bool portrait = true;
};

class CChoosePrinterDialog : public QDialog {
public:
    static constexpr UINT kTemplateId = 228;
    static constexpr int kPrinterList = 1139;
    static constexpr int kPaperList = 1137;
    static constexpr int kPortraitButton = 1056;
    static constexpr int kLandscapeButton = 1060;
    static constexpr int kLayoutList = 1057;
    static constexpr int kRhythmList = 1058;
    static constexpr int kFirstLeadList = 1168;
    static constexpr int kScaleList = 1341;

    // The papers offered, in the list's order.
    static const std::vector<QPageSize::PageSizeId>& Papers();

    CChoosePrinterDialog(const PrintSetupChoice& current, QWidget* parent = nullptr);

    PrintSetupChoice GetChoice() const;
    const PrinterFormatOptions& GetFormatOptions() const { return options_; }

private:
    void FillFirstLeads();

    PrinterFormatOptions options_;
    QComboBox* printers_ = nullptr;
    QComboBox* papers_ = nullptr;
    QButtonGroup* orientation_ = nullptr;
    QComboBox* firstLeads_ = nullptr;
};

}  // namespace zave::shell
