#pragma once
// CPtvConfig: the late-potential options dialog (template 344, "Configurar impresión"), opened
// by the analysis dialog's Config button: which late-potential pages are printed (kept in the
// settings) and the processing options of the next run (beats to process, noise beats,
// template renewal, matching lead, spectral window). Its three getters also serve printing,
// which uses a CPtvConfig without showing it.
//
// The rules are plain functions below; the dialog shows and forwards.

#include "zave/analysis/ptv_analysis.h"
#include "zave/wintypes.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zave::analysis {

// What the options dialog holds when it is closed with OK.
struct PtvConfigChoices {
    int printTemporal = 0;
    int printFrontal = 0;
    int printPhase = 0;
    std::string beatsText = "350";
    std::string noiseText = "50";
    std::string renewalText = "15";
    int leadX = 1, leadY = 0, leadZ = 0;
    int blackman = 1, hamming = 0, hanning = 0;
};

// The decimal value of a text's leading digits; a text without them gives 0 (a value too large
// for an int is held at its largest).
int LeadingNumber(const std::string& text);

// The processing options after OK: the window and the matching lead each from their flags,
// the last set flag in the order given winning (Blackman, Hamming, Hanning; X, Y, Z), and the
// three counts from the edit texts. Options without a set flag keep their value.
PtvParameters ApplyPtvConfig(const PtvConfigChoices& choices, PtvParameters parameters);

// The three print choices in the settings: read (a missing value reads as its first-run 1)
// and written.
BYTE ReadPtvPrintOption(const char* name);
void WritePtvPrintOptions(const PtvConfigChoices& choices);

// The late-potential pages of a print job by the print choices, in print order: 1 the time
// domain, 2 the frontal view, 3 the phase view. Empty when none is chosen.
std::vector<int> ChosenPtvPrintPages();

}  // namespace zave::analysis

class CPtvConfig : public QDialog {
public:
    static constexpr UINT kTemplateId = 344;
    static constexpr int kTemporalCheck = 1563;
    static constexpr int kFrontalCheck = 1564;
    static constexpr int kPhaseCheck = 1565;
    static constexpr int kBeatsEdit = 1566;
    static constexpr int kNoiseEdit = 1567;
    static constexpr int kRenewalEdit = 1568;
    static constexpr int kLeadButtons[3] = {1569, 1570, 1571};
    static constexpr int kWindowButtons[3] = {1572, 1573, 1574};

    explicit CPtvConfig(QWidget* parent = nullptr);
    ~CPtvConfig() override;

    // The print choices of the settings; they do not depend on the dialog.
    static BYTE GetPtvPrintTemporal();
    static BYTE GetPtvPrintFrontal();
    static BYTE GetPtvPrintFase();

    // Reads the print choices and puts X and Blackman back, whatever was chosen before.
    BOOL OnInitDialog();
    // OnInitDialog, then the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // The members as the controls last left them.
    const zave::analysis::PtvConfigChoices& GetChoices() const { return m_Choices; }

private:
    void OnPrintCheck(int id, bool checked);
    void OnLeadButton(int index);
    void OnWindowButton(int index);
    void ExchangeToControls();
    void ExchangeFromControls();

    zave::analysis::PtvConfigChoices m_Choices;
    QCheckBox* m_Print[3] = {};
    QLineEdit* m_Edits[3] = {};
    QPushButton* m_Leads[3] = {};
    QPushButton* m_Windows[3] = {};
};
