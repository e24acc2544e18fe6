// The late-potential options: print choices and the processing options of the next run.

#include "zave/analysis/ptv_config.h"

#include "zave/core/settings.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/registry.h"
#include "zave/widgets/ui_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cctype>

namespace zave::analysis {

namespace {

// Registry value names for the three print flags, in page order. WritePtvPrintOptions indexes this
// array in step with its own flags array, so the two orders must stay the same.
constexpr const char* kPrintValues[3] = {"PtvPrintTemporal", "PtvPrintFrontal", "PtvPrintFase"};

}  // namespace

// Reads the run of decimal digits at the start of text and stops at the first non-digit. An empty
// string, or one that starts with a sign or a space, gives 0. Example: "120 beats" gives 120,
// while " 5" gives 0.
int LeadingNumber(const std::string& text)
{
    long long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // Each step is clamped at INT_MAX, so a long run of digits saturates instead of
        // overflowing. value never passes INT_MAX before the multiply, so value * 10 stays well
        // inside long long.
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

// A window or lead flag that is set overrides the passed value, and a flag that is not set leaves
// it as it was. The flags are tested in order, so when several are set the last one wins: Hanning
// over Hamming over Blackman, and Z over Y over X. The three counts are always replaced, so an
// empty text gives 0.
PtvParameters ApplyPtvConfig(const PtvConfigChoices& choices, PtvParameters parameters)
{
    if (choices.blackman)
        parameters.windowFunction = kPtvBlackman;
    if (choices.hamming)
        parameters.windowFunction = kPtvHamming;
    if (choices.hanning)
        parameters.windowFunction = kPtvHanning;
    if (choices.leadX)
        parameters.matchingLead = kPtvLeadX;
    if (choices.leadY)
        parameters.matchingLead = kPtvLeadY;
    if (choices.leadZ)
        parameters.matchingLead = kPtvLeadZ;
    parameters.beatsToProcess = LeadingNumber(choices.beatsText);
    parameters.noiseBeats = LeadingNumber(choices.noiseText);
    parameters.renewalInterval = LeadingNumber(choices.renewalText);
    return parameters;
}

// Returns TRUE for any nonzero stored value and FALSE only for a stored zero. The result is
// normalised to TRUE or FALSE.
BYTE ReadPtvPrintOption(const char* name)
{
    // A value that is missing counts as the first run's, which prints every page.
    DWORD value = 1;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS)
        key.QueryDWORDValue(name, value);
    return value != 0 ? TRUE : FALSE;
}

// Writes all three flags only when the general key opens with full access. Otherwise it returns
// and nothing is stored. A nonzero value means the page is printed.
void WritePtvPrintOptions(const PtvConfigChoices& choices)
{
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, settings::kGeneralKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    const int flags[3] = {choices.printTemporal, choices.printFrontal, choices.printPhase};
    for (int i = 0; i < 3; ++i)
        key.SetDWORDValue(kPrintValues[i], static_cast<DWORD>(flags[i]));
}

}  // namespace zave::analysis

using zave::analysis::PtvConfigChoices;
using zave::docview::SetControlId;
using zave::widgets::DlgText;

// Each getter reads the registry again on every call. The value names must match kPrintValues,
// which WritePtvPrintOptions uses to store them.
BYTE CPtvConfig::GetPtvPrintTemporal() { return zave::analysis::ReadPtvPrintOption("PtvPrintTemporal"); }
BYTE CPtvConfig::GetPtvPrintFrontal() { return zave::analysis::ReadPtvPrintOption("PtvPrintFrontal"); }
BYTE CPtvConfig::GetPtvPrintFase() { return zave::analysis::ReadPtvPrintOption("PtvPrintFase"); }

// Collects page numbers 1, 2 and 3 for the temporal, frontal and phase flags, in that order.
// Example: only the frontal and phase flags set gives {2, 3}, and all cleared gives an empty
// vector.
std::vector<int> zave::analysis::ChosenPtvPrintPages()
{
    std::vector<int> pages;
    if (CPtvConfig::GetPtvPrintTemporal())
        pages.push_back(1);
    if (CPtvConfig::GetPtvPrintFrontal())
        pages.push_back(2);
    if (CPtvConfig::GetPtvPrintFase())
        pages.push_back(3);
    return pages;
}

// Builds the print check boxes, three edit rows and two exclusive button rows in one grid, then OK
// and Cancel. Each text comes from DlgText under the template id, with the Spanish text as
// fallback. The final ExchangeToControls shows m_Choices as it is at construction. DoModal loads
// the stored print flags later.
CPtvConfig::CPtvConfig(QWidget* parent) : QDialog(parent)
{
    const UINT t = kTemplateId;
    setWindowTitle(DlgText(t, "caption", "Configurar impresión"));

    auto* print = new QGroupBox(DlgText(t, "group_print", "Impresión"), this);
    auto* printLayout = new QHBoxLayout(print);
    // Parallel to checkTexts and m_Print by index. OnPrintCheck maps each id back to its field.
    const int checks[3] = {kTemporalCheck, kFrontalCheck, kPhaseCheck};
    const char* checkTexts[3] = {" Vista Temporal", "Vista Frontal", "Vista Fase"};
    for (int i = 0; i < 3; ++i) {
        m_Print[i] = new QCheckBox(DlgText(t, checks[i], checkTexts[i]), print);
        SetControlId(m_Print[i], checks[i]);
        printLayout->addWidget(m_Print[i]);
        // The lambda captures the control id, so one handler serves all three boxes.
        connect(m_Print[i], &QCheckBox::toggled, this, [this, id = checks[i]](bool on) { OnPrintCheck(id, on); });
    }

    auto* options = new QGridLayout;
    const int edits[3] = {kBeatsEdit, kNoiseEdit, kRenewalEdit};
    // Each row pairs a resource name with its fallback text.
    const char* editLabels[3][2] = {{"label_beats", "Numero de latidos a procesar :"},
                                    {"label_noise", "Medición del ruido a los :"},
                                    {"label_renewal", "Renovación de la señal patrón cada :"}};
    for (int i = 0; i < 3; ++i) {
        options->addWidget(new QLabel(DlgText(t, editLabels[i][0], editLabels[i][1]), this), i, 0);
        m_Edits[i] = new QLineEdit(this);
        SetControlId(m_Edits[i], edits[i]);
        m_Edits[i]->setMaximumWidth(70);
        // Each edit spans columns 1 to 3, the same columns the three choice buttons of rows 3 and
        // 4 use.
        options->addWidget(m_Edits[i], i, 1, 1, 3);
    }

    // Lays out one labelled row of three checkable buttons at the given grid row and stores them
    // in buttons. A click on button i calls handler(i) on this dialog.
    const auto choiceRow = [&](int row, const char* labelName, const char* labelText, const int (&ids)[3],
                               const char* const (&texts)[3], QPushButton* (&buttons)[3], auto handler) {
        options->addWidget(new QLabel(DlgText(t, labelName, labelText), this), row, 0);
        auto* group = new QButtonGroup(this);
        // Only one button of the group stays checked. The handlers also set each button's check
        // and update m_Choices.
        group->setExclusive(true);
        for (int i = 0; i < 3; ++i) {
            // trimmed() drops the leading spaces of fallback texts such as "   X".
            buttons[i] = new QPushButton(DlgText(t, ids[i], texts[i]).trimmed(), this);
            SetControlId(buttons[i], ids[i]);
            buttons[i]->setCheckable(true);
            // With autoDefault off, the button does not become the dialog's default button when it
            // takes focus.
            buttons[i]->setAutoDefault(false);
            group->addButton(buttons[i]);
            options->addWidget(buttons[i], row, 1 + i);
            connect(buttons[i], &QPushButton::clicked, this, [this, handler, i] { (this->*handler)(i); });
        }
    };
    static constexpr const char* kLeadTexts[3] = {"   X", "  Y", "  Z"};
    static constexpr const char* kWindowTexts[3] = {"Blackman", "Hamming", "Haning"};
    choiceRow(3, "label_lead", "SP sobre derivación: ", kLeadButtons, kLeadTexts, m_Leads, &CPtvConfig::OnLeadButton);
    choiceRow(4, "label_window", "Ventana a utilizar: ", kWindowButtons, kWindowTexts, m_Windows,
              &CPtvConfig::OnWindowButton);
    // Column 4 takes the spare width, so the button columns keep their size.
    options->setColumnStretch(4, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    // Ids 1 and 2 are the values IDOK and IDCANCEL have in Windows. DlgText looks up the button
    // texts under the same ids.
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    ok->setText(DlgText(t, 1, "Aceptar"));
    cancel->setText(DlgText(t, 2, "Cancelar"));
    // On OK only the edit texts are read back. Checks and button clicks have already written
    // m_Choices as they happened, even if the user later cancels.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        ExchangeFromControls();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(print);
    layout->addLayout(options);
    layout->addWidget(buttons);
    ExchangeToControls();
}

CPtvConfig::~CPtvConfig() = default;

// The print flags come from the registry. The lead and window are set to X and Blackman on every
// call, not reloaded, and the edit texts keep whatever m_Choices holds.
BOOL CPtvConfig::OnInitDialog()
{
    m_Choices.printTemporal = GetPtvPrintTemporal();
    m_Choices.printFrontal = GetPtvPrintFrontal();
    m_Choices.printPhase = GetPtvPrintFase();
    m_Choices.leadX = 1;
    m_Choices.leadY = m_Choices.leadZ = 0;
    m_Choices.blackman = 1;
    m_Choices.hamming = m_Choices.hanning = 0;
    ExchangeToControls();
    return TRUE;
}

int CPtvConfig::DoModal()
{
    // OnInitDialog runs before exec, so each showing starts from the stored print flags. The
    // result is IDOK only when the dialog was accepted through OK.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPtvConfig::ExchangeToControls()
{
    const int flags[3] = {m_Choices.printTemporal, m_Choices.printFrontal, m_Choices.printPhase};
    for (int i = 0; i < 3; ++i) {
        // The blocker keeps setChecked from emitting toggled, so OnPrintCheck does not run while
        // the boxes are loaded.
        const QSignalBlocker quiet(m_Print[i]);
        m_Print[i]->setChecked(flags[i] != 0);
    }
    const std::string* texts[3] = {&m_Choices.beatsText, &m_Choices.noiseText, &m_Choices.renewalText};
    for (int i = 0; i < 3; ++i)
        m_Edits[i]->setText(QString::fromStdString(*texts[i]));
    const int leads[3] = {m_Choices.leadX, m_Choices.leadY, m_Choices.leadZ};
    const int windows[3] = {m_Choices.blackman, m_Choices.hamming, m_Choices.hanning};
    for (int i = 0; i < 3; ++i) {
        // setChecked does not emit clicked, so these buttons need no blocker.
        m_Leads[i]->setChecked(leads[i] != 0);
        m_Windows[i]->setChecked(windows[i] != 0);
    }
}

// Only the edit texts are read here. The other choices were written by the click handlers.
void CPtvConfig::ExchangeFromControls()
{
    m_Choices.beatsText = m_Edits[0]->text().toStdString();
    m_Choices.noiseText = m_Edits[1]->text().toStdString();
    m_Choices.renewalText = m_Edits[2]->text().toStdString();
}

// Any id other than the temporal and frontal checks is taken as the phase check.
void CPtvConfig::OnPrintCheck(int id, bool checked)
{
    const int flag = checked ? 1 : 0;
    if (id == kTemporalCheck)
        m_Choices.printTemporal = flag;
    else if (id == kFrontalCheck)
        m_Choices.printFrontal = flag;
    else
        m_Choices.printPhase = flag;
}

// Sets the flag of the clicked index to 1 and the other two to 0, then syncs the button checks to
// match.
void CPtvConfig::OnLeadButton(int index)
{
    m_Choices.leadX = index == 0;
    m_Choices.leadY = index == 1;
    m_Choices.leadZ = index == 2;
    for (int i = 0; i < 3; ++i)
        m_Leads[i]->setChecked(i == index);
}

// Follows the same scheme as OnLeadButton for the three window choices.
void CPtvConfig::OnWindowButton(int index)
{
    m_Choices.blackman = index == 0;
    m_Choices.hamming = index == 1;
    m_Choices.hanning = index == 2;
    for (int i = 0; i < 3; ++i)
        m_Windows[i]->setChecked(i == index);
}
