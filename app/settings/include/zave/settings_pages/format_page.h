#pragma once
// The rules of the two print-format pages (Normal and Flash): the lead layout, first lead,
// rhythm lead, scale, grid, the three-lead page and the measurement pages of a print format,
// as the page's lists and buttons hold them. A page the user did not touch gives back the
// format it was loaded with.

#include "zave/core/print_format.h"

#include <string>
#include <vector>

namespace zave::settings_pages {

class PrintFormatChoices {
public:
    // The twelve lead names of the lists, by index.
    static const std::vector<std::string>& LeadNames();
    struct Layout {
        std::string text;  // columns, then rows ("4 : 3 ")
        int columns;
        int rows;
        int firstLeads;    // how many of the lead names the first-lead list offers
        bool everyOther;   // the list offers D1, V1 (6 cells) or D1, AVR, V1, V4 (3 cells)
    };
    static const std::vector<Layout>& Layouts();
    // The layout text of a format's columns and rows.
    static std::string LayoutTextOf(int columns, int rows);
    // The first leads a layout offers.
    static std::vector<std::string> FirstLeadsOf(const std::string& layoutText);
    static const std::vector<std::string>& Scales();  // "5", "10", "20"

    void SetPrintFormat(const CPrintFormat& format);
    // A new format from the choices: Speed 25 and Format 0; the three-lead page is 3 rows of 1
    // column. The loaded format itself when nothing was changed.
    CPrintFormat CreatePrintFormat() const;
    bool IsChanged() const { return changed_; }

    // The choices, as the page's controls set them.
    void SetLayout(const std::string& text);
    void SetFirstLead(const std::string& name);
    // 0 for none, else 1 + the lead's index.
    void SetRhythmChoice(int choice);
    void SetScale(const std::string& text);
    // 0 no grid, 1 light, 2 dark.
    void SetGrid(int grid);
    void SetThreeLeadPage(bool on);
    void SetMeasurements(bool beat, bool ecg, bool table);
    // The selected beat of each cell in red.
    void SetBeatSelectColor(bool on);

    const std::string& GetLayout() const { return layout_; }
    std::vector<std::string> GetFirstLeads() const { return FirstLeadsOf(layout_); }
    std::string GetFirstLead() const;
    int GetRhythmChoice() const { return rithmCh_ == CPrintFormat::kNoRhythmStrip ? 0 : rithmCh_ + 1; }
    std::string GetScale() const;
    int GetGrid() const;
    bool IsThreeLeadPage() const { return firstLead_ == CPrintFormat::kD2V2V5Layout; }
    bool GetMeasurementsBeat() const { return beat_ != 0; }
    bool GetMeasurementsEcg() const { return ecg_ != 0; }
    bool GetMeasurementsTable() const { return table_ != 0; }
    bool GetBeatSelectColor() const { return beatColor_ != 0; }

private:
    CPrintFormat loaded_;
    bool changed_ = false;
    std::string layout_ = "4 : 3 ";
    int firstLead_ = 0;
    int rithmCh_ = 1;
    int mmPermV_ = 100;
    int bkFormat_ = 0x600;
    int beat_ = 0;
    int ecg_ = 0;
    int table_ = 0;
    int beatColor_ = 0;
};

}  // namespace zave::settings_pages
