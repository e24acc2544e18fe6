// The Configuration dialog's pages that do more than copy values: the print formats, the
// institutions, and the pre-effort and recovery stages.

#include "zave/shell/settings_dialog.h"
#include "settings_dialog_common.h"

#include "zave/database/ui/institution_dialogs.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/shell/own_controls.h"
#include "zave/widgets/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace zave::settings_pages;
using zave::shell::settings_dialog::FromStd;
using zave::shell::settings_dialog::kPageMargin;
using zave::docview::SetControlId;
using zave::widgets::ResString;

namespace {

// Resource string id of the first Rhythm Lead entry. With it placed ahead of the lead names, combo
// index 0 means no rhythm strip and index n is `LeadNames()[n - 1]`.
constexpr UINT kNoneText = 2289;  // "None", the rhythm strip left out

}  // namespace

// ---- print formats -------------------------------------------------------------------------

CPropTabFormat::CPropTabFormat(CMervaneDoc& document, int kind, QWidget* parent, UINT templateId)
    : CPropTab(templateId, parent), m_Document(document), m_Kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* grid = new QGridLayout;
    // Makes each of the four combos with its control id and the same least width. `m_FirstLead`
    // stays empty here because `ShowChoices` fills it from the chosen layout.
    auto list = [this](int id) {
        auto* combo = new QComboBox(this);
        SetControlId(combo, id);
        combo->setMinimumWidth(90);
        return combo;
    };
    m_Layout = list(1057);
    m_Rhythm = list(1058);
    m_FirstLead = list(1168);
    m_Scale = list(1341);
    for (const PrintFormatChoices::Layout& l : PrintFormatChoices::Layouts())
        m_Layout->addItem(FromStd(l.text));
    // "None" must be added first. The Rhythm handler passes the raw combo index to
    // `SetRhythmChoice`, and `ShowChoices` sets it back with `GetRhythmChoice`, so both sides
    // count "None" as 0.
    m_Rhythm->addItem(ResString(kNoneText));
    for (const std::string& name : PrintFormatChoices::LeadNames())
        m_Rhythm->addItem(FromStd(name));
    for (const std::string& scale : PrintFormatChoices::Scales())
        m_Scale->addItem(FromStd(scale));
    // Puts a label, bound as buddy to its combo, in column 0 and the combo in column 1. If `after`
    // is given, that widget goes in column 2.
    auto row = [&](int at, const char* key, const char* fallback, QComboBox* combo, QWidget* after = nullptr) {
        auto* label = new QLabel(Text(key, fallback), this);
        label->setBuddy(combo);
        grid->addWidget(label, at, 0);
        grid->addWidget(combo, at, 1);
        if (after)
            grid->addWidget(after, at, 2);
    };
    row(0, "label_layout", "Lead Distribution:", m_Layout, new QLabel(Text("label_columns_rows", "(columns:rows)"), this));
    row(1, "label_rhythm", "Rhythm Lead:", m_Rhythm);
    row(2, "label_first", "First Lead:", m_FirstLead);
    row(3, "label_scale", "Scale mm/mV", m_Scale);
    // The empty fourth column takes all extra width, so the labels, combos and hint keep their
    // natural sizes on the left.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* lower = new QHBoxLayout;
    auto* gridGroup = new QGroupBox(Text("group_grid", "Grid"), this);
    auto* gridButtons = new QVBoxLayout(gridGroup);
    // The order of `m_Grid` is the grid value itself. Button i calls `SetGrid(i)`, and
    // `ShowChoices` checks `m_Grid[GetGrid()]`, so 0 is no grid, 1 light and 2 dark.
    m_Grid = {MakeRadio(1253, "No Grid"), MakeRadio(1254, "Light Grid"), MakeRadio(1255, "Dark Grid")};
    for (QRadioButton* radio : m_Grid)
        gridButtons->addWidget(radio);
    lower->addWidget(gridGroup);
    auto* checks = new QVBoxLayout;
    m_ThreeLeads = MakeCheck(1280, "D2-V2-V5 Print Format");
    // Order 0, 1, 2 is beat, ECG and table. It matches the argument order of `SetMeasurements` and
    // the getters read in `ShowChoices`.
    m_Measurements = {MakeCheck(1304, "Print measurements of beat"), MakeCheck(1305, "Print ecg and measurements"),
                      MakeCheck(1306, "Print table of measurements")};
    checks->addWidget(m_ThreeLeads);
    for (QCheckBox* check : m_Measurements)
        checks->addWidget(check);
    m_BeatColor = MakeCheck(1585, "Beat color");
    checks->addWidget(m_BeatColor);
    checks->addStretch();
    lower->addLayout(checks);
    lower->addStretch();
    layout->addLayout(lower);
    layout->addStretch();

    // `kind` 2 picks the normal print format and any other value picks the flash one; `SaveValues`
    // makes the same test. When the document has no format yet, a default `CPrintFormat` is
    // loaded, so the page always has choices to show.
    const CPrintFormat* format = kind == 2 ? document.GetNormalPrintFormat() : document.GetFlashPrintFormat();
    m_Choices.SetPrintFormat(format ? *format : CPrintFormat());
    // The controls are filled before any handler is connected, so this first display cannot feed
    // back into `m_Choices`.
    ShowChoices();

    // The list of first leads depends on the layout, so a layout change calls `ShowChoices` to
    // refill `m_FirstLead` and reselect the stored first lead. `activated` fires only on user
    // action, not on the `setCurrentIndex` calls in `ShowChoices`.
    QObject::connect(m_Layout, &QComboBox::activated, this, [this] {
        m_Choices.SetLayout(m_Layout->currentText().toStdString());
        ShowChoices();
    });
    QObject::connect(m_FirstLead, &QComboBox::activated, this,
                     [this] { m_Choices.SetFirstLead(m_FirstLead->currentText().toStdString()); });
    QObject::connect(m_Rhythm, &QComboBox::activated, this, [this](int index) { m_Choices.SetRhythmChoice(index); });
    QObject::connect(m_Scale, &QComboBox::activated, this,
                     [this] { m_Choices.SetScale(m_Scale->currentText().toStdString()); });
    // `i` is captured by value, so each radio button sets its own grid index 0, 1 or 2.
    for (int i = 0; i < 3; ++i)
        QObject::connect(m_Grid[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { m_Choices.SetGrid(i); });
    // Toggling the three-lead page redisplays everything, because `ShowChoices` disables or
    // enables the layout, first-lead and rhythm combos to match.
    QObject::connect(m_ThreeLeads, &QCheckBox::clicked, this, [this](bool on) {
        m_Choices.SetThreeLeadPage(on);
        ShowChoices();
    });
    // Any of the three boxes sends all three states at once, so `m_Choices` always receives the
    // full triple, not one flag.
    for (QCheckBox* check : m_Measurements)
        QObject::connect(check, &QCheckBox::clicked, this, [this] {
            m_Choices.SetMeasurements(m_Measurements[0]->isChecked(), m_Measurements[1]->isChecked(),
                                      m_Measurements[2]->isChecked());
        });
    QObject::connect(m_BeatColor, &QCheckBox::clicked, this, [this](bool on) { m_Choices.SetBeatSelectColor(on); });
}

// Copies `m_Choices` into every control. The blockers silence the layout and first-lead combos
// while `m_FirstLead` is cleared and refilled. If `findText` finds no match it returns -1, and
// `setCurrentIndex(-1)` leaves that combo with no selection.
void CPropTabFormat::ShowChoices()
{
    const QSignalBlocker quietLayout(m_Layout);
    const QSignalBlocker quietFirst(m_FirstLead);
    m_Layout->setCurrentIndex(m_Layout->findText(FromStd(m_Choices.GetLayout())));
    m_FirstLead->clear();
    for (const std::string& name : m_Choices.GetFirstLeads())
        m_FirstLead->addItem(FromStd(name));
    m_FirstLead->setCurrentIndex(m_FirstLead->findText(FromStd(m_Choices.GetFirstLead())));
    m_Rhythm->setCurrentIndex(m_Choices.GetRhythmChoice());
    m_Scale->setCurrentIndex(m_Scale->findText(FromStd(m_Choices.GetScale())));
    // This indexes `m_Grid` directly, so `GetGrid` has to return 0, 1 or 2 here.
    m_Grid[std::size_t(m_Choices.GetGrid())]->setChecked(true);
    const bool threeLeads = m_Choices.IsThreeLeadPage();
    m_ThreeLeads->setChecked(threeLeads);
    // The scale combo stays enabled on the three-lead page; only these three are turned off.
    for (QComboBox* combo : {m_Layout, m_FirstLead, m_Rhythm})
        combo->setEnabled(!threeLeads);
    m_Measurements[0]->setChecked(m_Choices.GetMeasurementsBeat());
    m_Measurements[1]->setChecked(m_Choices.GetMeasurementsEcg());
    m_Measurements[2]->setChecked(m_Choices.GetMeasurementsTable());
    m_BeatColor->setChecked(m_Choices.GetBeatSelectColor());
}

// Writes only when `m_Choices` reports a change. The new format is built from the choices and its
// ownership passes to the document through the `unique_ptr`.
void CPropTabFormat::SaveValues()
{
    if (!m_Choices.IsChanged())
        return;
    auto format = std::make_unique<CPrintFormat>(m_Choices.CreatePrintFormat());
    if (m_Kind == 2)
        m_Document.SetNormalPrintFormat(std::move(format));
    else
        m_Document.SetFlashPrintFormat(std::move(format));
}

// A standalone dialog holding the normal (kind 2) print format page, with OK and Cancel buttons.
// Cancel just closes it, because the edited choices live only in the page.
CFormatOptionsDlg::CFormatOptionsDlg(CMervaneDoc& document, QWidget* parent)
    : QDialog(parent), m_Document(document)
{
    setWindowTitle(zave::widgets::DlgText(kTemplate, "caption", "Format Options"));
    auto* layout = new QVBoxLayout(this);
    m_Page = new CPropTabFormat(document, 2, this, kTemplate);
    layout->addWidget(m_Page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(zave::widgets::DlgText(kTemplate, IDOK, "OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(zave::widgets::DlgText(kTemplate, IDCANCEL, "Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Saves the page first and then calls `UpdateAllViews`, so the views redraw with the new format
// before the dialog closes.
void CFormatOptionsDlg::accept()
{
    m_Page->SaveValues();
    m_Document.UpdateAllViews(nullptr);
    QDialog::accept();
}

// ---- institutions --------------------------------------------------------------------------

CPropTabIntitution::CPropTabIntitution(CMervaneDoc& document, CZaveDatabase* database, QWidget* parent)
    : CPropTab(230, parent), m_Document(document), m_Database(database), m_Page(database)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* top = new QHBoxLayout;
    // A read-only list of institution names. Its text is read back in `SaveValues` as the
    // document's institution name.
    m_List = new GoComboBox(this);
    m_List->setEditable(false);
    m_List->SetHistoryParams(-1, 0, 0, 0);
    m_List->setMinimumWidth(300);
    SetControlId(m_List, kList);
    auto* nameLabel = new QLabel(Text("label_name", "Institution Name:"), this);
    nameLabel->setBuddy(m_List);
    top->addWidget(nameLabel);
    top->addWidget(m_List, 1);
    layout->addLayout(top);

    auto* group = new QGroupBox(Text("group_info", "Institution Information"), this);
    auto* grid = new QGridLayout(group);
    m_Address = MakeEdit(1047, InstitutionPage::kAddressLimit, 300);
    m_Phone = MakeEdit(1046, InstitutionPage::kPhoneLimit, 140);
    m_Fax = MakeEdit(1048, InstitutionPage::kFaxLimit, 140);
    m_Email = MakeEdit(1198, InstitutionPage::kEmailLimit, 220);
    int row = 0;
    // `row` is captured by reference and advanced on each call, so the call order below sets grid
    // rows 0 to 3.
    auto pair = [&](const char* key, const char* fallback, QLineEdit* edit) {
        auto* label = new QLabel(Text(key, fallback), group);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    };
    pair("label_address", "Address", m_Address);
    pair("label_phone", "Phone", m_Phone);
    pair("label_fax", "Fax", m_Fax);
    pair("label_email", "e-mail", m_Email);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    // Each entry ties a button's control id and fallback caption to a member handler. The lambda
    // copies the member pointer, so every button calls its own handler on `this`.
    const struct {
        int id;
        const char* fallback;
        void (CPropTabIntitution::*handler)();
    } actions[] = {{kNewButton, "New Institution", &CPropTabIntitution::OnNewInstitution},
                   {kSaveButton, "Save Changes", &CPropTabIntitution::OnSaveChanges},
                   {kDeleteButton, "Delete Institution", &CPropTabIntitution::OnDeleteInstitution}};
    for (const auto& action : actions) {
        auto* button = new QPushButton(Text(action.id, action.fallback), this);
        SetControlId(button, action.id);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, this, [this, handler = action.handler] { (this->*handler)(); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    // The loaded name is kept so `SaveValues` writes the setting only when the choice differs. The
    // page is loaded and the list filled before `currentIndexChanged` is connected, so this setup
    // does not trigger `OnSelectionChanged`.
    m_LoadedName = document.GetInstitutionName();
    m_Page.Load(QString::fromStdString(m_LoadedName));
    FillList();
    ShowChosen();
    QObject::connect(m_List, &QComboBox::currentIndexChanged, this, [this] { OnSelectionChanged(); });
}

// Rebuilds the combo from the page's entries and selects the page's own choice. The blocker keeps
// `clear` and `addItem` from reaching `OnSelectionChanged`, which would otherwise call
// `m_Page.Select` in the middle of the rebuild.
void CPropTabIntitution::FillList()
{
    const QSignalBlocker quiet(m_List);
    m_List->clear();
    for (const auto& entry : m_Page.List().Entries().Entries())
        m_List->addItem(entry.text);
    m_List->setCurrentIndex(m_Page.GetSelection());
}

// Shows the address, phone, fax and e-mail of the institution the page has chosen.
void CPropTabIntitution::ShowChosen()
{
    const InstitutionTexts shown = m_Page.Shown();
    m_Address->setText(shown.address);
    m_Phone->setText(shown.phone);
    m_Fax->setText(shown.fax);
    m_Email->setText(shown.email);
}

void CPropTabIntitution::OnSelectionChanged()
{
    // The combo index is handed to the page as is, so the list order must stay the same as the
    // page's entry order, which `FillList` keeps.
    m_Page.Select(m_List->currentIndex());
    ShowChosen();
}

// Opens the new-institution dialog on the same database. On cancel nothing changes; on OK the page
// is reloaded, the list refilled and the details redrawn.
void CPropTabIntitution::OnNewInstitution()
{
    CInstitutionDlg dialog(this);
    dialog.SetDatabase(m_Database);
    if (dialog.DoModal() != IDOK)
        return;
    // The new row is read back with the id the database gave it.
    m_Page.Reload(dialog.GetName());
    FillList();
    ShowChosen();
}

// Gathers the four edits and asks the page to store them. With nothing chosen it returns silently;
// otherwise it reports success or failure and then refreshes the list and the details from the
// page.
void CPropTabIntitution::OnSaveChanges()
{
    InstitutionTexts details;
    details.address = m_Address->text();
    details.phone = m_Phone->text();
    details.fax = m_Fax->text();
    details.email = m_Email->text();
    const InstitutionPage::Outcome outcome = m_Page.SaveChanges(details);
    if (outcome == InstitutionPage::Outcome::NothingChosen)
        return;
    AfxMessageBox(FormatResourceString(outcome == InstitutionPage::Outcome::Done ? InstitutionPage::kUpdatedText
                                                                                  : InstitutionPage::kUpdateFailedText),
                  MB_OK | MB_ICONINFORMATION);
    FillList();
    ShowChosen();
}

void CPropTabIntitution::OnDeleteInstitution()
{
    // `MB_DEFBUTTON2` makes No the default button, so pressing Enter does not delete.
    if (AfxMessageBox(FormatResourceString(InstitutionPage::kDeleteQuestionText),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    const InstitutionPage::Outcome outcome = m_Page.DeleteChosen();
    if (outcome == InstitutionPage::Outcome::NothingChosen)
        return;
    // A row that could not be deleted stays listed.
    AfxMessageBox(FormatResourceString(outcome == InstitutionPage::Outcome::Done ? InstitutionPage::kDeletedText
                                                                                  : InstitutionPage::kDeleteFailedText),
                  MB_OK | MB_ICONINFORMATION);
    FillList();
    ShowChosen();
}

void CPropTabIntitution::SaveValues()
{
    // With no selection (index -1) the name is empty. The document always receives the name, but
    // the stored `InstitutionName` setting is written only on a change: for example, a load of "A"
    // with "A" still chosen writes nothing.
    const std::string name = m_List->currentIndex() >= 0 ? m_List->currentText().toStdString() : std::string();
    m_Document.SetInstitutionName(name);
    if (name != m_LoadedName)
        WriteSetting(m_Document, "InstitutionName", name);
}

// ---- pre-effort and recovery ---------------------------------------------------------------

CPropTabStage::CPropTabStage(UINT templateId, CMervaneDoc& document, std::unique_ptr<StagePage> page,
                             SettingsSheetHost* host, QWidget* parent)
    : CPropTab(templateId, parent), m_Document(document), m_Page(std::move(page)), m_Host(host)
{
}

// Builds the bicycle and treadmill groups and records every edit in `m_Edits`. A duration id of 0
// leaves that duration row out, as the recovery page does for both groups.
void CPropTabStage::BuildGroups(const char* bicycleTitle, const char* treadmillTitle, int bicycleDuration,
                                int treadmillDuration)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    // Makes an edit whose text comes from the page by control id and right-aligns every field
    // except the descriptions. It returns the edit and its unit label, or null when `unit` is
    // empty.
    auto field = [&](QGridLayout* grid, int row, const char* key, const char* fallback, int id, int maxLength,
                     int width, const QString& unit) {
        QLineEdit* edit = MakeEdit(id, maxLength, width);
        edit->setText(FromStd(m_Page->Text(id)));
        if (id != StagePage::kBicycleDescription && id != StagePage::kTreadmillDescription)
            edit->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(Text(key, fallback), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        if (!unit.isEmpty()) {
            auto* unitLabel = new QLabel(unit, this);
            grid->addWidget(unitLabel, row, 2);
            // `std::pair{edit, unitLabel}` deduces `pair<QLineEdit*, QLabel*>`, the same type as
            // the other return, as both returns of the lambda must.
            return std::pair{edit, unitLabel};
        }
        return std::pair<QLineEdit*, QLabel*>{edit, nullptr};
    };
    const QString seconds = Text("label_seconds", "secs.");

    auto* bicycle = new QGroupBox(Text("group_bicycle", bicycleTitle), this);
    auto* bicycleGrid = new QGridLayout(bicycle);
    m_Edits.push_back(field(bicycleGrid, 0, "label_description", "Description:", StagePage::kBicycleDescription, 99,
                            220, {}).first);
    auto [load, loadUnit] = field(bicycleGrid, 1, "label_load", "Load:", StagePage::kLoad, 8, 80,
                                  FromStd(m_Page->LoadUnit()));
    // The unit labels get control ids of their own, apart from the edits. Their text comes from
    // the page's load unit.
    SetControlId(loadUnit, StagePage::kLoadUnit);
    m_Edits.push_back(load);
    if (bicycleDuration)
        m_Edits.push_back(field(bicycleGrid, 2, "label_duration", "Duration:", bicycleDuration, 6, 80, seconds).first);
    bicycleGrid->setColumnStretch(3, 1);
    layout->addWidget(bicycle);

    auto* treadmill = new QGroupBox(Text("group_treadmill", treadmillTitle), this);
    auto* treadmillGrid = new QGridLayout(treadmill);
    m_Edits.push_back(field(treadmillGrid, 0, "label_description", "Description:", StagePage::kTreadmillDescription,
                            99, 220, {}).first);
    auto [speed, speedUnit] = field(treadmillGrid, 1, "label_speed", "Speed:", StagePage::kSpeed, 8, 80,
                                    FromStd(m_Page->SpeedUnit()));
    SetControlId(speedUnit, StagePage::kSpeedUnit);
    m_Edits.push_back(speed);
    m_Edits.push_back(field(treadmillGrid, 2, "label_angle", "Angle:", StagePage::kGrade, 8, 80, QStringLiteral("%"))
                          .first);
    if (treadmillDuration)
        m_Edits.push_back(
            field(treadmillGrid, 3, "label_duration", "Duration:", treadmillDuration, 6, 80, seconds).first);
    treadmillGrid->setColumnStretch(3, 1);
    layout->addWidget(treadmill);
}

// Pushes each edit's text into the page under the edit's control id. `CheckValues` and
// `SaveValues` both run this first, so the page sees what was last typed.
void CPropTabStage::TakeControls()
{
    for (QLineEdit* edit : m_Edits)
        m_Page->SetText(zave::docview::GetControlId(edit), edit->text().toStdString());
}

std::optional<Refusal> CPropTabStage::CheckValues()
{
    TakeControls();
    // Returns a refusal, or no value when every field passes. `LabelOf` gives the check the label
    // text of the control it names.
    return m_Page->Check([this](int control) { return LabelOf(control); });
}

void CPropTabStage::SaveValues()
{
    TakeControls();
    m_Page->Save(m_Document);
    // A duration raised to its least value shows it.
    for (QLineEdit* edit : m_Edits)
        edit->setText(FromStd(m_Page->Text(zave::docview::GetControlId(edit))));
    // Runs after the save. Each subclass passes this to its host so the saved values are added as
    // stages.
    AddStages();
}

CPropTabPreEffort::CPropTabPreEffort(CMervaneDoc& document, SettingsSheetHost* host, QWidget* parent)
    : CPropTabStage(263, document, std::make_unique<PreEffortPage>(document), host, parent)
{
    BuildGroups("Bicycle Pre-Effort", "Treadmill Pre-Effort", PreEffortPage::kBicycleDuration,
                PreEffortPage::kTreadmillDuration);
    // `layout()` is the `QVBoxLayout` that `BuildGroups` set on this page. The stretch added after
    // it keeps the groups at the top.
    static_cast<QVBoxLayout*>(layout())->addStretch();
}

void CPropTabPreEffort::AddStages()
{
    if (m_Host)
        m_Host->AddPreEffortStages();
}

CPropTabRecovery::CPropTabRecovery(CMervaneDoc& document, SettingsSheetHost* host, QWidget* parent)
    : CPropTabStage(254, document, std::make_unique<RecoveryPage>(document), host, parent)
{
    // Passing 0 for both durations leaves out the per-group duration rows. The five recovery
    // durations below take their place.
    BuildGroups("Bicycle Recovery", "Treadmill Recovery", 0, 0);
    auto* durations = new QGroupBox(Text("group_durations", "Recovery durations (secs.)"), this);
    auto* row = new QHBoxLayout(durations);
    for (int i = 0; i < 5; ++i) {
        // The five edits take consecutive ids from `kFirstDuration`. Each is added to `m_Edits`,
        // so `TakeControls` and the redisplay after saving cover them too.
        const int id = RecoveryPage::kFirstDuration + i;
        QLineEdit* edit = MakeEdit(id, 6, 56);
        edit->setAlignment(Qt::AlignRight);
        edit->setText(FromStd(m_Page->Text(id)));
        // The lengths' order: "1st" to "5th", "1º" to "5º".
        static constexpr const char* kOrder[5][2] = {{"label_order_1", "1st"}, {"label_order_2", "2nd"},
                                                     {"label_order_3", "3rd"}, {"label_order_4", "4th"},
                                                     {"label_order_5", "5th"}};
        auto* label = new QLabel(Text(kOrder[i][0], kOrder[i][1]), durations);
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit);
        m_Edits.push_back(edit);
    }
    row->addStretch();
    // Reuses the vertical layout made by `BuildGroups`, putting the durations group below the
    // treadmill group and then a stretch.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(durations);
    layout->addStretch();
}

void CPropTabRecovery::AddStages()
{
    // Without a host the saved values are still stored, but no recovery stages are added.
    if (m_Host)
        m_Host->AddRecoveryStages();
}
