// The New Study dialog.

#include "zave/database/ui/study_dialogs.h"

#include "zave/database/ui/person_dialogs.h"
#include "zave/database/ui/texts.h"
#include "dialog_support.h"

#include "zave/docview/wnd.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <functional>

using namespace zave::dbui;
using zave::docview::SetControlId;

namespace {

// A list with an edit field: completes typed text from its entries (the editable combo box's
// own inline completion) and, when the focus leaves it, selects the first entry that begins
// with the text, as if the user had chosen it.
class ActorCombo : public QComboBox {
public:
    // Refusing inserts keeps the typed text out of the items, so the items stay exactly the
    // entries FillList put there and its item-by-item comparison can leave an unchanged list
    // alone.
    ActorCombo(QWidget* parent, int id) : QComboBox(parent)
    {
        SetControlId(this, id);
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);  // no history of typed texts
        setMinimumContentsLength(25);
    }

protected:
    // The base handler runs first. An empty text, or one that already equals the chosen item, is
    // left alone. Otherwise the first item that begins with the text, ignoring case, is chosen and
    // activated is emitted, so the dialog's selection handlers run as for a user's pick. For
    // example, "sm" over the items "Silva", "Smith A" and "Smith B" chooses "Smith A". With no
    // match, the typed text stays as it is and nothing is chosen.
    void focusOutEvent(QFocusEvent* event) override
    {
        QComboBox::focusOutEvent(event);
        const QString text = currentText();
        if (text.isEmpty() || (currentIndex() >= 0 && itemText(currentIndex()) == text))
            return;
        for (int i = 0; i < count(); ++i) {
            if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                setCurrentIndex(i);
                emit activated(i);
                return;
            }
        }
    }
};

// Without text the button gets a fixed small size, so the icon-only edit and search buttons line
// up beside their lists.
QPushButton* ImageButton(QWidget* parent, int id, const char* icon, const QString& text = QString())
{
    QPushButton* button = Button(parent, id, text);
    button->setIcon(DialogIcon(icon));
    if (text.isEmpty())
        button->setFixedSize(26, 24);
    return button;
}

}  // namespace

// Control ids come from CStudyActors and texts from the template, with English fallbacks. The
// widgets are made before the connections and the layout, and nothing is filled here; the lists
// and boxes get their contents in OnInitDialog.
CActorsDialog::CActorsDialog(QWidget* parent) : CDbDialog(kTemplate, parent)
{
    using R = CStudyActors;
    const UINT t = kTemplate;
    m_PatientList = new ActorCombo(this, R::kPatientList);
    m_AttendantList = new ActorCombo(this, R::kAttendantList);
    m_OperatorList = new ActorCombo(this, R::kOperatorList);
    m_NewPatient = ImageButton(this, R::kNewPatient, "person_new", DlgText(t, R::kNewPatient, "   New Patient"));
    m_NewAttendant =
        ImageButton(this, R::kNewAttendant, "attendant_new", DlgText(t, R::kNewAttendant, "   New Attendant"));
    m_EditPatient = ImageButton(this, R::kEditPatient, "person_edit");
    m_EditAttendant = ImageButton(this, R::kEditAttendant, "person_edit");
    m_SearchPatient = ImageButton(this, R::kSearchPatient, "person_search");
    m_SearchAttendant = ImageButton(this, R::kSearchAttendant, "person_search");
    m_Referring = Edit(this, R::kReferring);
    m_Height = Edit(this, R::kHeight);
    m_Height->setAlignment(Qt::AlignRight);
    m_Weight = Edit(this, R::kWeight);
    m_Weight->setAlignment(Qt::AlignRight);
    // Only digits can be typed into the weight, and an empty box also passes because the pattern
    // allows zero digits. The height box has no validator.
    m_Weight->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_Weight));
    m_Medication = new QPlainTextEdit(this);
    SetControlId(m_Medication, R::kMedication);
    m_AdditionalInfo = new QPlainTextEdit(this);
    SetControlId(m_AdditionalInfo, R::kAdditionalInfo);
    const QFont boxFont(QStringLiteral("Arial"), 10);
    // Tab moves the focus on instead of inserting a tab, so the dialog can be crossed by keyboard.
    for (QPlainTextEdit* box : {m_Medication, m_AdditionalInfo}) {
        box->setFont(boxFont);
        box->setTabChangesFocus(true);
        box->setFixedHeight(64);
    }
    // Ids 1 and 2 are the ids OkCancelRow gives OK and Cancel.
    m_Ok = Button(this, 1, DlgText(t, 1, "OK"));
    m_Ok->setDefault(true);
    m_Exit = Button(this, 2, DlgText(t, 2, "Exit"));
    m_OpenStudy = Button(this, R::kOpenStudy, DlgText(t, R::kOpenStudy, "Open Study"));
    for (QPushButton* button : {m_NewPatient, m_NewAttendant})
        button->setMinimumWidth(140);
    m_EditPatient->setToolTip(ResText(kStrPatientInformation));
    m_EditAttendant->setToolTip(ResText(kStrAttendantInformation));

    connect(m_Ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_OpenStudy, &QPushButton::clicked, this, [this] { OnOpenStudy(); });
    connect(m_NewPatient, &QPushButton::clicked, this, [this] { OnNewPatient(); });
    connect(m_NewAttendant, &QPushButton::clicked, this, [this] { OnNewAttendant(); });
    connect(m_EditPatient, &QPushButton::clicked, this, [this] { OnEditPatient(); });
    connect(m_EditAttendant, &QPushButton::clicked, this, [this] { OnEditAttendant(); });
    connect(m_SearchPatient, &QPushButton::clicked, this, [this] { OnSearchPatient(); });
    connect(m_SearchAttendant, &QPushButton::clicked, this, [this] { OnSearchAttendant(); });
    // activated comes from a user's pick, or from ActorCombo when the focus leaves it. The
    // handlers return at once while m_Showing is set.
    connect(m_PatientList, &QComboBox::activated, this, [this](int index) { OnPatientSelected(index); });
    connect(m_AttendantList, &QComboBox::activated, this, [this](int index) { OnAttendantSelected(index); });
    // Typing tells the rules that the earlier choice may no longer hold. ShowRules(false)
    // refreshes the lists and buttons but passes no text, so the typed text stays in the box.
    connect(m_PatientList->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_Showing)
            return;
        m_Rules.PatientTyped();
        ShowRules(false);
    });
    connect(m_AttendantList->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_Showing)
            return;
        m_Rules.AttendantTyped();
        ShowRules(false);
    });

    // Layout: the people at the top, the study's texts in their group, the three ends below.
    auto* people = new QGridLayout;
    people->addWidget(NamingLabel(this, DlgText(t, R::kPatientList, "Patient (First and Family Name)"), m_PatientList),
                      0, 0, 1, 3);
    people->addWidget(m_PatientList, 1, 0);
    people->addWidget(m_EditPatient, 1, 1);
    people->addWidget(m_SearchPatient, 1, 2);
    people->addWidget(m_NewPatient, 1, 3);
    people->addWidget(NamingLabel(this, DlgText(t, R::kAttendantList, "Attendant (First and Family Name)"),
                                  m_AttendantList),
                      2, 0, 1, 3);
    people->addWidget(m_AttendantList, 3, 0);
    people->addWidget(m_EditAttendant, 3, 1);
    people->addWidget(m_SearchAttendant, 3, 2);
    people->addWidget(m_NewAttendant, 3, 3);
    people->addWidget(NamingLabel(this, DlgText(t, R::kOperatorList, "Operator"), m_OperatorList), 4, 0);
    people->addWidget(NamingLabel(this, DlgText(t, R::kReferring, "Referring physician"), m_Referring), 4, 1, 1, 3);
    people->addWidget(m_OperatorList, 5, 0);
    people->addWidget(m_Referring, 5, 1, 1, 3);
    people->setColumnStretch(0, 1);

    auto* group = new QGroupBox(DlgText(t, "group_study", "Patient Study Information"), this);
    auto* texts = new QGridLayout(group);
    texts->addWidget(NamingLabel(group, DlgText(t, R::kMedication, "Medication"), m_Medication), 0, 0);
    texts->addWidget(
        NamingLabel(group, DlgText(t, R::kAdditionalInfo, "Additional Information"), m_AdditionalInfo), 0, 1);
    texts->addWidget(m_Medication, 1, 0);
    texts->addWidget(m_AdditionalInfo, 1, 1);
    auto* measures = new QHBoxLayout;
    measures->addWidget(NamingLabel(group, DlgText(t, R::kHeight, "Height"), m_Height));
    m_Height->setFixedWidth(70);
    measures->addWidget(m_Height);
    measures->addWidget(Label(group, DlgText(t, "unit_height", "mts")));
    measures->addSpacing(24);
    measures->addWidget(NamingLabel(group, DlgText(t, R::kWeight, "Weight"), m_Weight));
    m_Weight->setFixedWidth(70);
    measures->addWidget(m_Weight);
    measures->addWidget(Label(group, DlgText(t, "unit_weight", "Kg")));
    measures->addStretch();
    texts->addLayout(measures, 2, 0, 1, 2);

    auto* ends = new QHBoxLayout;
    ends->addWidget(m_OpenStudy);
    ends->addStretch();
    ends->addWidget(m_Ok);
    ends->addWidget(m_Exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(people);
    layout->addWidget(group);
    layout->addLayout(ends);
}

CZaveDatabase* CActorsDialog::Database() const
{
    return m_pHost ? m_pHost->GetDatabase() : nullptr;
}

// read starts true, so a dialog without a database counts as read and gets an empty list. Only a
// database exception clears it. The failure is recorded in m_Untold for TellUnreadLists: the list
// is flagged, and the database's words from the first failure are kept.
std::vector<ActorEntry> CActorsDialog::ReadList(ActorList list, bool& read)
{
    read = true;
    if (!Database())
        return {};
    try {
        return list == ActorList::Patients ? ReadPatientEntries(Database(), m_Settings.firstNameFirst)
                                           : ReadAttendantEntries(Database(), m_Settings.firstNameFirst);
    } catch (const CDBException& e) {
        // Told over the dialog, not through the program's database reports, which wait for
        // the dialog to close; and told once: not again while the user knows the list is empty.
        LogDatabaseError(e.m_strError, e.m_strStatement);
        read = false;
        // A list the rules already hold as unread was told before, so a repeated failure adds
        // nothing.
        if (!m_Rules.IsUnread(list)) {
            (list == ActorList::Patients ? m_Untold.patients : m_Untold.attendants) = true;
            if (m_Untold.words.isEmpty())
                m_Untold.words = e.m_strError;
        }
        return {};
    }
}

// Returns true only when a list held as unread was read this time. The typed texts are saved
// first, so that a following ShowRules(true) shows them again instead of clearing them. The
// attendants go through AttendantsRefilled with the host's last attendant position, or -1 without
// a host.
bool CActorsDialog::RefillUnreadLists()
{
    if (!m_Rules.IsUnread(ActorList::Patients) && !m_Rules.IsUnread(ActorList::Attendants))
        return false;
    // What the user typed into the lists stays as they are shown again.
    m_Rules.m_PatientText = m_PatientList->currentText();
    m_Rules.m_AttendantText = m_AttendantList->currentText();
    bool refilled = false;
    // Shared by both reads; ReadList sets it again each time.
    bool read = false;
    if (m_Rules.IsUnread(ActorList::Patients)) {
        std::vector<ActorEntry> entries = ReadList(ActorList::Patients, read);
        if (read) {
            m_Rules.SetPatients(std::move(entries));
            refilled = true;
        }
    }
    if (m_Rules.IsUnread(ActorList::Attendants)) {
        std::vector<ActorEntry> entries = ReadList(ActorList::Attendants, read);
        if (read) {
            m_Rules.AttendantsRefilled(std::move(entries), m_pHost ? m_pHost->GetLastAttendantPos() : -1);
            refilled = true;
        }
    }
    return refilled;
}

// Clearing m_Untold means each recorded failure is told once. TellOverDialog ignores an empty text
// and holds a text until the dialog is the active window.
void CActorsDialog::TellUnreadLists()
{
    TellOverDialog(ListsUnreadMessage(m_Untold.patients, m_Untold.attendants, m_Untold.words));
    m_Untold = {};
}

// The order matters. The base call marks the dialog prepared, so DoModal does not run this again.
// The weight gets its first value before the reads, and the lists are read and shown before the
// boxes take the rules' texts. Unread lists are told last; while the dialog is not yet shown, the
// message waits for its activation.
BOOL CActorsDialog::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    m_Settings = ReadActorsSettings();
    m_Rules.m_Weight = QString::fromLatin1(CStudyActors::kFirstWeight);
    ReadListInto(ActorList::Patients, [&](std::vector<ActorEntry> entries) { m_Rules.SetPatients(std::move(entries)); });
    ReadListInto(ActorList::Attendants, [&](std::vector<ActorEntry> entries) {
        m_Rules.SetAttendants(std::move(entries), m_pHost ? m_pHost->GetLastAttendantPos() : -1);
    });
    ShowRules(true);
    m_Referring->setText(m_Rules.m_Referring);
    m_Medication->setPlainText(m_Rules.m_Medication);
    m_AdditionalInfo->setPlainText(m_Rules.m_AdditionalInfo);
    m_Height->setText(m_Rules.m_Height);
    m_Weight->setText(m_Rules.m_Weight);
    m_OperatorList->setEditText(m_Rules.m_OperatorText);
    // OK waits for the user's choice of a patient.
    m_Ok->setEnabled(false);
    TellUnreadLists();
    return TRUE;
}

// The items are rebuilt only when their texts or ids differ from the entries, so an unchanged list
// keeps its state. A selected index of 0 or more is chosen. Otherwise the selection is cleared and
// the box shows the given text, or the text it showed before. For example, a list with "Smith A"
// chosen, given -1 and no text, ends with no selection and "Smith A" as typed text.
void CActorsDialog::FillList(QComboBox* list, const std::vector<ActorEntry>& entries, int selected,
                             const QString* text)
{
    // Taken before clear(), which would empty it.
    const QString shown = list->currentText();
    bool same = list->count() == int(entries.size());
    for (std::size_t i = 0; same && i < entries.size(); ++i)
        same = list->itemText(int(i)) == entries[i].text && list->itemData(int(i)).toInt() == entries[i].id;
    if (!same) {
        list->clear();
        for (const ActorEntry& entry : entries)
            list->addItem(entry.text, entry.id);
    }
    if (selected >= 0) {
        list->setCurrentIndex(selected);
        return;
    }
    // Nothing chosen: the list keeps the text typed into it, or shows the one given.
    const QString wanted = text ? *text : shown;
    // The box is only touched when it differs from what is wanted, so a box already showing the
    // wanted text without a choice is left as it is.
    if (list->currentIndex() >= 0 || list->currentText() != wanted) {
        list->setCurrentIndex(-1);
        list->setEditText(wanted);
    }
}

// m_Showing makes the selection and typing handlers return while the lists are refilled. The
// operator list takes the attendants' entries with nothing chosen and keeps whatever text it
// shows. The buttons follow the rules' state afterwards.
void CActorsDialog::ShowRules(bool showTexts)
{
    m_Showing = true;
    FillList(m_PatientList, m_Rules.Patients(), m_Rules.PatientIndex(), showTexts ? &m_Rules.m_PatientText : nullptr);
    FillList(m_AttendantList, m_Rules.Attendants(), m_Rules.AttendantIndex(),
             showTexts ? &m_Rules.m_AttendantText : nullptr);
    FillList(m_OperatorList, m_Rules.Attendants(), -1, nullptr);
    m_Showing = false;
    const CStudyActors::Buttons& b = m_Rules.GetButtons();
    m_NewPatient->setEnabled(b.newPatient);
    m_EditPatient->setEnabled(b.editPatient);
    m_NewAttendant->setEnabled(b.newAttendant);
    m_EditAttendant->setEnabled(b.editAttendant);
    m_Ok->setEnabled(b.ok);
}

// Every control's text is copied into the rules before the limits are checked. On a refusal the
// message is shown, the focus goes to the control named, and false is returned. Callers that
// ignore the result still go on with the copied texts.
bool CActorsDialog::ReadControls()
{
    m_Rules.m_PatientText = m_PatientList->currentText();
    m_Rules.m_AttendantText = m_AttendantList->currentText();
    m_Rules.m_OperatorText = m_OperatorList->currentText();
    m_Rules.m_Referring = m_Referring->text();
    m_Rules.m_Medication = m_Medication->toPlainText();
    m_Rules.m_AdditionalInfo = m_AdditionalInfo->toPlainText();
    m_Rules.m_Height = m_Height->text();
    m_Rules.m_Weight = m_Weight->text();
    if (const std::optional<EditorRefusal> refusal = m_Rules.CheckLimits()) {
        ShowRefusal(this, *refusal);
        return false;
    }
    return true;
}

// The previous patient id is taken before the new choice, so TakePatientMeasures can tell whether
// the patient changed.
void CActorsDialog::OnPatientSelected(int index)
{
    if (m_Showing)
        return;
    ReadControls();
    const int previous = m_Rules.SelectedPatientId();
    m_Rules.PatientSelected(index);
    ShowRules(true);
    TakePatientMeasures(previous);
}

// Ids of 0 or less, and the patient already chosen, are skipped, so choosing the same patient
// again keeps the measures the user typed. On a failure the measures stay empty and are passed on
// as for a patient without a study. The boxes are copied into the rules first, because
// TakeLastMeasures works from what they hold. A successful read clears m_MeasuresUnread, so a
// later failure is told again.
void CActorsDialog::TakePatientMeasures(int previousPatient)
{
    const int patient = m_Rules.SelectedPatientId();
    if (patient <= 0 || patient == previousPatient)
        return;
    std::optional<StudyMeasures> measures;
    try {
        measures = ReadLastMeasures(Database(), patient);
        m_MeasuresUnread = false;
    } catch (const CDBException& e) {
        // Told once while the database cannot give them; the boxes go on as for a patient
        // without a study.
        LogDatabaseError(e.m_strError, e.m_strStatement);
        if (!m_MeasuresUnread)
            TellOverDialog(FailureMessage({kStrMeasuresUnread}, e.m_strError));
        m_MeasuresUnread = true;
    }
    m_Rules.m_Height = m_Height->text();
    m_Rules.m_Weight = m_Weight->text();
    m_Rules.TakeLastMeasures(measures);
    m_Height->setText(m_Rules.m_Height);
    m_Weight->setText(m_Rules.m_Weight);
}

void CActorsDialog::OnAttendantSelected(int index)
{
    if (m_Showing)
        return;
    ReadControls();
    m_Rules.AttendantSelected(index);
    ShowRules(true);
}

// Nothing opens when the typed texts break a limit. The settings are read again so the editor gets
// the current automatic-id setting and prefix. The patient list is read again only when the editor
// ended with OK, and then the rules pick the new patient by the editor's name. AfterDatabaseUse
// runs however the editor ended.
void CActorsDialog::OnNewPatient()
{
    if (!ReadControls())
        return;
    m_Settings = ReadActorsSettings();
    CNewPatientDlg editor(this, m_Rules.m_PatientText);
    editor.SetDatabase(Database());
    editor.SetName(m_Rules.m_PatientText);
    editor.SetAutoId(m_Settings.autoId ? TRUE : FALSE, m_Settings.patientPrefix);
    const bool created = editor.DoModal() == IDOK;
    if (created)
        ReadListInto(ActorList::Patients, [&](std::vector<ActorEntry> entries) {
            m_Rules.PatientCreated(std::move(entries), editor.GetName());
        });
    AfterDatabaseUse(created);
}

void CActorsDialog::OnNewAttendant()
{
    if (!ReadControls())
        return;
    m_Settings = ReadActorsSettings();
    CNewOperatorDlg editor(this);
    editor.SetDatabase(Database());
    editor.SetName(m_Rules.m_AttendantText);
    editor.SetAutoId(m_Settings.autoId ? TRUE : FALSE, m_Settings.operatorPrefix);
    const bool created = editor.DoModal() == IDOK;
    if (created)
        ReadListInto(ActorList::Attendants, [&](std::vector<ActorEntry> entries) {
            m_Rules.AttendantCreated(std::move(entries), editor.GetName());
        });
    AfterDatabaseUse(created);
}

// Opens only for a patient chosen from the list (index 0 or more). After OK the rules find the
// patient again by the id the editor returns.
void CActorsDialog::OnEditPatient()
{
    if (!ReadControls() || m_Rules.PatientIndex() < 0)
        return;
    CNewPatientDlg editor(this, m_Rules.m_PatientText);
    editor.SetDatabase(Database());
    const bool edited = editor.EditPatient(m_Rules.SelectedPatientId()) == IDOK;
    if (edited)
        ReadListInto(ActorList::Patients, [&](std::vector<ActorEntry> entries) {
            m_Rules.PatientEdited(std::move(entries), editor.GetPatientId());
        });
    AfterDatabaseUse(edited);
}

void CActorsDialog::OnEditAttendant()
{
    if (!ReadControls() || m_Rules.AttendantIndex() < 0)
        return;
    CNewOperatorDlg editor(this);
    editor.SetDatabase(Database());
    const bool edited = editor.EditOperator(m_Rules.SelectedAttendantId()) == IDOK;
    if (edited)
        ReadListInto(ActorList::Attendants, [&](std::vector<ActorEntry> entries) {
            m_Rules.AttendantEdited(std::move(entries), editor.GetOperatorId());
        });
    AfterDatabaseUse(edited);
}

// A patient counts as found only when the search ends with OK and has a selected id. Unread lists
// are refilled before PatientFound, so the found patient is among the entries. The previous id is
// taken before PatientFound, so measures are read only for a different patient.
void CActorsDialog::OnSearchPatient()
{
    CSearchPatient search(this);
    search.SetDatabase(Database());
    const bool found = search.DoModal() == IDOK && !search.GetSelectedId().isNull();
    // A list that could not be read is read first, so that the person found is in it.
    const bool refilled = RefillUnreadLists();
    const int previous = m_Rules.SelectedPatientId();
    if (found)
        m_Rules.PatientFound(search.GetSelectedName(), search.GetSelectedId());
    if (found || refilled)
        ShowRules(true);
    if (found)
        TakePatientMeasures(previous);
    TellUnreadLists();
}

// Like the patient search, but no measures are taken.
void CActorsDialog::OnSearchAttendant()
{
    CSearchOperDlg search(this);
    search.SetDatabase(Database());
    const bool found = search.DoModal() == IDOK && !search.GetSelectedId().isNull();
    const bool refilled = RefillUnreadLists();
    if (found)
        m_Rules.AttendantFound(search.GetSelectedName(), search.GetSelectedId());
    if (found || refilled)
        ShowRules(true);
    TellUnreadLists();
}

// take gets the list even when the read failed, and then it is empty. The unread mark is set after
// take, so the rules end with both the empty list and the mark.
void CActorsDialog::ReadListInto(ActorList list, const std::function<void(std::vector<ActorEntry>)>& take)
{
    bool read = false;
    take(ReadList(list, read));
    if (!read)
        m_Rules.ListUnread(list);
}

void CActorsDialog::AfterDatabaseUse(bool changed)
{
    // However the window opened from here ended, it used the database: a list that could not
    // be read is read again.
    if (RefillUnreadLists() || changed)
        ShowRules(true);
    TellUnreadLists();
}

// The rules' acceptance comes after the limit check. The chosen attendant's index is kept by the
// host, and the next dialog passes it to SetAttendants.
void CActorsDialog::OnOK()
{
    if (!ReadControls())
        return;
    if (const std::optional<EditorRefusal> refusal = m_Rules.Accept())
        return ShowRefusal(this, *refusal);
    if (m_pHost)
        m_pHost->SetLastAttendantPos(m_Rules.AttendantIndex());
    CDbDialog::OnOK();
}

// The dialog closes as accepted without ReadControls or the rules' acceptance, so the texts handed
// out are those last copied into the rules.
void CActorsDialog::OnOpenStudy()
{
    if (m_pHost)
        m_pHost->RequestOpenStudy();
    CDbDialog::OnOK();
}

// Names and ids are always set. Each pointer argument is filled only when it is not null. All
// values come from the rules as last copied by ReadControls, not from the controls.
void CActorsDialog::GetStudyActors(std::string& attendantName, std::string& patientName, int& attendantId,
                                   int& patientId, std::string* operatorText, std::string* referringPhysician,
                                   std::string* medication, std::string* additionalInformation,
                                   std::string* height, std::string* weight) const
{
    attendantName = m_Rules.m_AttendantText.toStdString();
    patientName = m_Rules.m_PatientText.toStdString();
    attendantId = m_Rules.m_AttendantId;
    patientId = m_Rules.m_PatientId;
    const std::pair<std::string*, const QString*> texts[] = {
        {operatorText, &m_Rules.m_OperatorText},   {referringPhysician, &m_Rules.m_Referring},
        {medication, &m_Rules.m_Medication},       {additionalInformation, &m_Rules.m_AdditionalInfo},
        {height, &m_Rules.m_Height},               {weight, &m_Rules.m_Weight}};
    for (const auto& [destination, value] : texts)
        if (destination)
            *destination = value->toStdString();
}
