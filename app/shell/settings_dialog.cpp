// The Configuration dialog and its plain pages: Filter, Alarms, Pat/Op, Units, Ergo, Basal.

#include "zave/shell/settings_dialog.h"
#include "settings_dialog_common.h"

#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/widgets/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zave::settings_pages;
using zave::shell::settings_dialog::FromStd;
using zave::shell::settings_dialog::kPageMargin;
using zave::docview::SetControlId;
using zave::widgets::DlgText;
using zave::widgets::ResString;

// ---- the page frame ------------------------------------------------------------------------

CPropTab::CPropTab(UINT templateId, QWidget* parent) : QWidget(parent), m_TemplateId(templateId) {}

// Dialog text is looked up under this page's template id, by numeric control id or by string key,
// with the fallback used when none is found.
QString CPropTab::Text(int control, const char* fallback) const { return DlgText(m_TemplateId, control, fallback); }

QString CPropTab::Text(const char* control, const char* fallback) const
{
    return DlgText(m_TemplateId, control, fallback);
}

// The text has its '&' mnemonic markers removed, so "&Upper limit:" becomes "Upper limit:". An
// empty string means no label has a buddy with that id.
std::string CPropTab::LabelOf(int control) const
{
    // The label a field carries is its buddy.
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->buddy() && zave::docview::GetControlId(label->buddy()) == control)
            return label->text().remove(u'&').toStdString();
    return {};
}

QLineEdit* CPropTab::MakeEdit(int id, int maxLength, int width)
{
    // The control is parented to the page; callers place it in a layout.
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(width);
    return edit;
}

QCheckBox* CPropTab::MakeCheck(int id, const char* fallback)
{
    auto* check = new QCheckBox(Text(id, fallback), this);
    SetControlId(check, id);
    return check;
}

QRadioButton* CPropTab::MakeRadio(int id, const char* fallback)
{
    auto* radio = new QRadioButton(Text(id, fallback), this);
    SetControlId(radio, id);
    return radio;
}

// ---- Filter --------------------------------------------------------------------------------

CPropTabFilters::CPropTabFilters(CMervaneDoc& document, QWidget* parent)
    : CPropTab(226, parent), m_Document(document), m_Loaded(FilterPage::Load(document))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* group = new QGroupBox(Text("group_line", "Line Filter"), this);
    auto* buttons = new QVBoxLayout(group);
    const char* const fallbacks[3] = {"50 Hz", "60 Hz", "Auto select"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = MakeRadio(FilterPage::kButtons[i], fallbacks[i]);
        // m_Loaded holds the id of the loaded button, so exactly one radio can match it.
        radio->setChecked(FilterPage::kButtons[i] == m_Loaded);
        buttons->addWidget(radio);
    }
    // The automatic choice is not offered.
    findChild<QRadioButton*>(QString::number(FilterPage::kButtons[2]))->setEnabled(false);
    layout->addWidget(group);
    layout->addStretch();
}

void CPropTabFilters::SaveValues()
{
    // When no radio is checked, 0 is saved; the loaded id goes along with the choice.
    int checked = 0;
    for (int id : FilterPage::kButtons)
        if (const auto* radio = findChild<QRadioButton*>(QString::number(id)); radio && radio->isChecked()) {
            checked = id;
            break;
        }
    FilterPage::Save(m_Document, checked, m_Loaded);
}

// ---- Alarms --------------------------------------------------------------------------------

CPropTabAlarm::CPropTabAlarm(CMervaneDoc& document, QWidget* parent)
    : CPropTab(251, parent), m_Document(document), m_Loaded(AlarmsPage::Load(document))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    const char* const labels[8] = {"Tachycardia:", "Bradycardia:", "Upper limit:", "Lower limit:",
                                   "Sys. Inc.:",   "Sys. Dec.:",   "Dia. Inc.:",   "Dia. Dec.:"};
    auto group = [&](const char* key, const char* fallback, std::initializer_list<int> fields) {
        auto* box = new QGroupBox(Text(key, fallback), this);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (int i : fields) {
            const AlarmsPage::Field& field = AlarmsPage::kFields[std::size_t(i)];
            // Every alarm edit takes five characters and is at least 60 pixels wide,
            // right-aligned.
            QLineEdit* edit = MakeEdit(field.control, 5, 60);
            edit->setText(FromStd(m_Loaded[std::size_t(i)]));
            edit->setAlignment(Qt::AlignRight);
            auto* label = new QLabel(Text(field.control, labels[i]), box);
            // The buddy link is what LabelOf follows to name a field in a refusal message.
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row++, 1);
            // m_Edits is indexed by field number. The two groups together list fields 0 to 7, so
            // every slot is filled before Texts reads them.
            m_Edits[std::size_t(i)] = edit;
        }
        // A stretch row below the fields keeps them at the top of the box.
        grid->setRowStretch(row, 1);
        layout->addWidget(box, 0, Qt::AlignTop);
    };
    group("group_rate", "Heart Rate Alarm", {0, 1});
    group("group_pressure", "Blood Pressure Alarm", {2, 3, 4, 5, 6, 7});
    layout->addStretch();
}

AlarmsPage::Texts CPropTabAlarm::Texts() const
{
    AlarmsPage::Texts texts;
    for (std::size_t i = 0; i < m_Edits.size(); ++i)
        texts[i] = m_Edits[i]->text().toStdString();
    return texts;
}

std::optional<Refusal> CPropTabAlarm::CheckValues()
{
    // The label lookup lets a refusal name the field by its on-screen text.
    return AlarmsPage::Check(Texts(), [this](int control) { return LabelOf(control); });
}

// The loaded texts go along with the current ones.
void CPropTabAlarm::SaveValues() { AlarmsPage::Save(m_Document, Texts(), m_Loaded); }

// ---- Pat/Op --------------------------------------------------------------------------------

CPropTabActors::CPropTabActors(CMervaneDoc& document, QWidget* parent)
    : CPropTab(264, parent), m_Document(document), m_Loaded(ActorsPage::Load(document))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* group = new QGroupBox(Text("group_ids", "Patient and Operator Identification"), this);
    auto* grid = new QGridLayout(group);
    m_AutoGenerate = MakeCheck(1239, "Auto Generate ID's");
    m_PatientPrefix = MakeEdit(1240, ActorsPage::kPrefixLength, 140);
    m_OperatorPrefix = MakeEdit(1241, ActorsPage::kPrefixLength, 140);
    m_PatientLabel = new QLabel(Text("label_patient_prefix", "Patient ID prefix"), group);
    m_OperatorLabel = new QLabel(Text(1242, "Operator ID prefix"), group);
    SetControlId(m_OperatorLabel, 1242);
    // The buddies give each prefix field its label's mnemonic.
    m_PatientLabel->setBuddy(m_PatientPrefix);
    m_OperatorLabel->setBuddy(m_OperatorPrefix);
    m_NameOrder = MakeCheck(1831, "Nombre / Apellido");
    grid->addWidget(m_AutoGenerate, 0, 0, 1, 2);
    grid->addWidget(m_PatientLabel, 1, 0);
    grid->addWidget(m_PatientPrefix, 1, 1);
    grid->addWidget(m_OperatorLabel, 2, 0);
    grid->addWidget(m_OperatorPrefix, 2, 1);
    grid->addWidget(m_NameOrder, 3, 0, 1, 2);
    layout->addWidget(group);
    layout->addStretch();

    m_AutoGenerate->setChecked(m_Loaded.autoGenerate);
    m_NameOrder->setChecked(m_Loaded.nameOrder);
    m_PatientPrefix->setText(FromStd(m_Loaded.patientPrefix));
    m_OperatorPrefix->setText(FromStd(m_Loaded.operatorPrefix));
    // Runs once after loading, so the prefixes start enabled or disabled to match the loaded
    // checkbox.
    EnablePrefixes();
    QObject::connect(m_AutoGenerate, &QCheckBox::clicked, this, [this] { EnablePrefixes(); });
}

// Both prefix fields and their labels are enabled only while auto generation is checked.
// SaveValues still reads a disabled prefix's text.
void CPropTabActors::EnablePrefixes()
{
    const bool on = m_AutoGenerate->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_PatientPrefix, m_OperatorPrefix, m_PatientLabel,
                                                            m_OperatorLabel})
        control->setEnabled(on);
}

void CPropTabActors::SaveValues()
{
    ActorsPage::Fields fields;
    fields.autoGenerate = m_AutoGenerate->isChecked();
    fields.nameOrder = m_NameOrder->isChecked();
    fields.patientPrefix = m_PatientPrefix->text().toStdString();
    fields.operatorPrefix = m_OperatorPrefix->text().toStdString();
    ActorsPage::Save(m_Document, fields, m_Loaded);
}

// ---- Units ---------------------------------------------------------------------------------

CPropTabUnits::CPropTabUnits(CMervaneDoc& document, QWidget* parent) : CPropTab(255, parent), m_Document(document)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    layout->addWidget(new QLabel(Text("label_units", "Preferred Units:"), this));
    // Each group's loaded flag says whether its first unit is the preferred one.
    const UnitsPage::Fields loaded = UnitsPage::Load(document);
    const struct {
        const char* key;
        const char* title;
        int first;
        const char* firstText;
        const char* secondText;
        bool firstChecked;
    } groups[3] = {{"group_speed", "Speed", 1237, "Km/h", "Miles/h", loaded.kmh},
                   {"group_power", "Power", 1239, "W", "Kgm/min", loaded.watts},
                   {"group_oxygen", "Oxigen", 1241, "MET", "ml/min*Kg", loaded.mets}};
    auto* row = new QHBoxLayout;
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(Text(groups[g].key, groups[g].title), this);
        auto* buttons = new QVBoxLayout(box);
        QRadioButton* first = MakeRadio(groups[g].first, groups[g].firstText);
        // The second radio's id is the first one plus 1.
        QRadioButton* second = MakeRadio(groups[g].first + 1, groups[g].secondText);
        // Each pair is a group of its own.
        first->setParent(box);
        second->setParent(box);
        // Exactly one radio of each pair is checked.
        first->setChecked(groups[g].firstChecked);
        second->setChecked(!groups[g].firstChecked);
        buttons->addWidget(first);
        buttons->addWidget(second);
        row->addWidget(box);
        // Only the first radio is kept; the second is always its inverse.
        m_Preferred[std::size_t(g)] = first;
    }
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

void CPropTabUnits::SaveValues()
{
    // The three flags go in speed, power, oxygen order, each true when the first unit is chosen.
    UnitsPage::Save(m_Document, {m_Preferred[0]->isChecked(), m_Preferred[1]->isChecked(), m_Preferred[2]->isChecked()});
}

// ---- Ergo ----------------------------------------------------------------------------------

CPropTabErgo::CPropTabErgo(CMervaneDoc& document, SettingsSheetHost* host, QWidget* parent)
    : CPropTab(265, parent), m_Document(document), m_Host(host)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* group = new QGroupBox(Text("label_preferences", "ZAVE Preferences"), this);
    auto* checks = new QVBoxLayout(group);
    const ErgoPage::Fields loaded = ErgoPage::Load(document);
    m_Checks = {MakeCheck(1243, "Confirm go to next stage"), MakeCheck(1244, "Automatic go to next stage"),
                MakeCheck(1246, "Automatic print on stage change"), MakeCheck(kReportPhrases, "Advanced Report Generator")};
    // The loaded states follow the same order as m_Checks.
    const bool states[4] = {loaded.askNextStage, loaded.autoNextStage, loaded.autoPrint, loaded.reportPhrases};
    for (std::size_t i = 0; i < m_Checks.size(); ++i) {
        m_Checks[i]->setChecked(states[i]);
        checks->addWidget(m_Checks[i]);
    }
    layout->addWidget(group);

    auto* devices = new QGridLayout;
    m_Treadmills = new QComboBox(this);
    m_Ergometers = new QComboBox(this);
    SetControlId(m_Treadmills, kTreadmills);
    SetControlId(m_Ergometers, kErgometers);
    for (const std::string& name : ErgoPage::TreadmillNames())
        m_Treadmills->addItem(FromStd(name));
    for (const std::string& name : ErgoPage::ErgometerNames())
        m_Ergometers->addItem(FromStd(name));
    // An index outside the loaded list leaves nothing selected, and SaveValues then stores -1.
    m_Treadmills->setCurrentIndex(loaded.treadmill >= 0 && loaded.treadmill < m_Treadmills->count() ? loaded.treadmill : -1);
    m_Ergometers->setCurrentIndex(loaded.ergometer >= 0 && loaded.ergometer < m_Ergometers->count() ? loaded.ergometer : -1);
    auto* treadmillLabel = new QLabel(Text("label_treadmill", "Select Treadmill to search on startup"), this);
    auto* ergometerLabel = new QLabel(Text("label_ergometer", "Select Ergometer to search on startup"), this);
    treadmillLabel->setBuddy(m_Treadmills);
    ergometerLabel->setBuddy(m_Ergometers);
    devices->addWidget(treadmillLabel, 0, 0);
    devices->addWidget(m_Treadmills, 0, 1);
    devices->addWidget(ergometerLabel, 1, 0);
    devices->addWidget(m_Ergometers, 1, 1);
    devices->setColumnStretch(2, 1);
    layout->addLayout(devices);
    layout->addStretch();

    ShowReportCaption();
    // The caption switches between the two resource strings each time the box is clicked.
    QObject::connect(m_Checks[3], &QCheckBox::clicked, this, [this] { ShowReportCaption(); });
    // activated fires only on a user's choice, and only the treadmill marks the device as changed.
    QObject::connect(m_Treadmills, &QComboBox::activated, this, [this] { m_DeviceChanged = true; });
}

void CPropTabErgo::ShowReportCaption()
{
    m_Checks[3]->setText(ResString(m_Checks[3]->isChecked() ? ErgoPage::kReportPhrasesOn : ErgoPage::kReportPhrasesOff));
}

void CPropTabErgo::SaveValues()
{
    ErgoPage::Fields fields;
    fields.askNextStage = m_Checks[0]->isChecked();
    fields.autoNextStage = m_Checks[1]->isChecked();
    fields.autoPrint = m_Checks[2]->isChecked();
    fields.reportPhrases = m_Checks[3]->isChecked();
    fields.treadmill = m_Treadmills->currentIndex();
    fields.ergometer = m_Ergometers->currentIndex();
    // Save reports whether to ask for a port; the flag is cleared afterwards so a later save does
    // not ask again.
    const bool askPort = ErgoPage::Save(m_Document, fields, m_DeviceChanged);
    m_DeviceChanged = false;
    // With no host, no port dialog is run.
    if (askPort && m_Host)
        m_Host->RunPortDialog();
}

// ---- Basal ---------------------------------------------------------------------------------

CPropTabBasal::CPropTabBasal(CMervaneDoc& document, QWidget* parent) : CPropTab(347, parent), m_Document(document)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* group = new QGroupBox(Text("group_positions", "Basal blood pressures"), this);
    auto* checks = new QVBoxLayout(group);
    const BasalPage::Fields loaded = BasalPage::Load(document);
    m_Positions = {MakeCheck(1597, "Acostado"), MakeCheck(1598, "Sentado"), MakeCheck(1599, "Parado")};
    // The states follow the lying, sitting, standing order of the checks.
    const bool states[3] = {loaded.lying, loaded.sitting, loaded.standing};
    for (std::size_t i = 0; i < m_Positions.size(); ++i) {
        m_Positions[i]->setChecked(states[i]);
        checks->addWidget(m_Positions[i]);
    }
    layout->addWidget(group);
    layout->addStretch();
}

void CPropTabBasal::SaveValues()
{
    BasalPage::Save(m_Document, {m_Positions[0]->isChecked(), m_Positions[1]->isChecked(), m_Positions[2]->isChecked()});
}

// ---- the sheet -----------------------------------------------------------------------------

CProperties::CProperties(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DlgText(kTemplate, "caption", "Configuration"));
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    SetControlId(m_Tabs, kTabs);
    // Without scroll buttons, the tab bar shows every page's tab at once.
    m_Tabs->setUsesScrollButtons(false);
    layout->addWidget(m_Tabs, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(DlgText(kTemplate, IDOK, "OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(DlgText(kTemplate, IDCANCEL, "Cancel"), QDialogButtonBox::RejectRole);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    // OK goes to OnOK rather than accept, so every page is checked first; Cancel closes with
    // nothing saved.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CProperties::~CProperties() = default;

BOOL CProperties::OnInitDialog()
{
    // Pages are built once. Without a document nothing is built and FALSE is returned, so a later
    // call can still build them.
    if (m_Prepared || !m_pDocument)
        return m_Prepared;
    m_Prepared = true;
    CMervaneDoc& document = *m_pDocument;
    // This order fixes each page's tab index, which OnOK uses to show the page that refused a
    // value.
    m_Pages = {new CPropTabFilters(document),
               new CPropTabFormat(document, 2),
               new CPropTabFormat(document, 1),
               new CPropTabIntitution(document, m_pDatabase),
               new CPropTabAlarm(document),
               new CPropTabActors(document),
               new CPropTabUnits(document),
               new CPropTabRecovery(document, m_pHost),
               new CPropTabPreEffort(document, m_pHost),
               new CPropTabErgo(document, m_pHost),
               new CPropTabBasal(document)};
    for (int i = 0; i < kPageCount; ++i)
        m_Tabs->addTab(m_Pages[std::size_t(i)],
                       i < kPageCount - 1 ? ResString(kTitles[i]) : QStringLiteral("Basal"));
    m_Tabs->setCurrentIndex(0);
    // The OK button is found by its id as object name and given the first focus.
    if (QPushButton* ok = findChild<QPushButton*>(QString::number(IDOK)))
        ok->setFocus();
    return TRUE;
}

CPropTab* CProperties::GetPage(int index) const
{
    // An index outside the pages yields null.
    return index >= 0 && index < kPageCount ? m_Pages[std::size_t(index)] : nullptr;
}

int CProperties::DoModal()
{
    // Builds the pages if they are not built yet, then runs the dialog and maps the result to IDOK
    // or IDCANCEL.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CProperties::OnOK()
{
    // Without a document no pages exist, so the dialog just closes and nothing is saved.
    if (!m_Prepared) {
        QDialog::accept();
        return;
    }
    // Every page is checked before any is saved, so a refused value leaves nothing half done.
    for (int i = 0; i < kPageCount; ++i) {
        // The first page that refuses a value is brought forward, its field focused by control id,
        // and the message shown; the dialog stays open.
        if (const std::optional<Refusal> refusal = m_Pages[std::size_t(i)]->CheckValues()) {
            m_Tabs->setCurrentIndex(i);
            if (QWidget* field = zave::docview::FindControl<QWidget>(m_Pages[std::size_t(i)], refusal->control))
                field->setFocus();
            AfxMessageBox(refusal->message, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // Pages save in tab order.
    for (CPropTab* page : m_Pages)
        page->SaveValues();
    // The document's settings are saved only after every page has stored its values, and the
    // dialog then closes.
    m_pDocument->SaveSettings();
    QDialog::accept();
}
