#pragma once
// What the New Study dialog does apart from its window: the patient and attendant lists, which
// buttons are enabled after each of the user's moves, the limits of its texts and what OK
// takes.

#include "zave/database/ui/person_editors.h"
#include "zave/wintypes.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class CZaveDatabase;

// What the study document lends the dialog.
class CStudyActorsHost {
public:
    virtual CZaveDatabase* GetDatabase() = 0;
    // The attendant list position chosen last; outside the list selects nothing.
    virtual int GetLastAttendantPos() = 0;
    virtual void SetLastAttendantPos(int position) = 0;
    // Open Study was pressed: the document opens the study search instead of a new recording.
    virtual void RequestOpenStudy() = 0;

protected:
    ~CStudyActorsHost() = default;
};

// The settings the dialog reads as it opens and before New Patient or New Attendant.
struct ActorsSettings {
    bool autoId = false;           // AutoGenerateID
    QString patientPrefix;         // PatientID_Prefix, at most 14 characters
    QString operatorPrefix;        // OperatorID_Prefix, at most 14 characters
    bool firstNameFirst = false;   // NombreApellido
};
ActorsSettings ReadActorsSettings();

// The list text of a stored "family, first" name: as it stands, or with the first name
// first ("%s, %s" of the part after the first comma and the part before it).
QString ActorListText(const QString& storedName, bool firstNameFirst);

// One entry of the patient or attendant list.
struct ActorEntry {
    QString text;   // as the list shows it
    int id = 0;     // the row id
    QString dni;    // the person's ID text
};

// The entries in the order the query gives them. A failure reaches the caller as CDBException.
std::vector<ActorEntry> ReadPatientEntries(CZaveDatabase* database, bool firstNameFirst);
std::vector<ActorEntry> ReadAttendantEntries(CZaveDatabase* database, bool firstNameFirst);

// The first entry that begins with the text (case aside), and the last whose ID text is the
// text exactly; -1 when none.
int FindEntryByPrefix(const std::vector<ActorEntry>& entries, const QString& text);
int FindEntryByDni(const std::vector<ActorEntry>& entries, const QString& dni);

// The weight and height of a patient's latest study as the dialog shows them: whole kilograms
// (the weight box takes digits only) and metres with two decimals; empty for none stored.
struct StudyMeasures {
    QString height;
    QString weight;
    bool operator==(const StudyMeasures&) const = default;
};
// Nothing when the patient has no study. A failure reaches the caller as CDBException.
std::optional<StudyMeasures> ReadLastMeasures(CZaveDatabase* database, int patientId);
// A height in metres and a weight in kilograms as typed, with or without their unit in a usual
// spelling ("1,70 mts", "72 Kg."), made the texts the study row keeps ("1,70 m" gives "1.7"; empty
// stays); a number in another unit ("170 cm"), a text that is no number, or a value no person has
// (0 among them, said as the paper prints it) is refused in its box.
std::optional<EditorRefusal> TakeMeasures(QString& height, QString& weight, int heightBox, int weightBox);
// A text of a study row's column longer than that column (CStudyActors::kStudyTextLimit), refused in
// its box with the field named as the dialog's label names it; nothing for one that fits.
std::optional<EditorRefusal> StudyTextTooLong(UINT labelsTemplate, int control, const char* label,
                                              const QString& text);

// The dialog's two lists read from the database.
enum class ActorList { Patients, Attendants };

// What the user is told, in the chosen language, when the lists cannot be read: which are
// empty, that what the user enters stays and when the lists fill, and the database's words.
std::string ListsUnreadMessage(bool patients, bool attendants, const QString& databaseWords);

class CStudyActors {
public:
    static constexpr int kTextLimit = 25;
    // The width of the study row's text columns: medication, additional information, the
    // referring physician Study Information edits.
    static constexpr int kStudyTextLimit = 255;
    // The dialog template whose labels name the fields in a refusal.
    static constexpr UINT kLabelsTemplate = 133;

    // The dialog's controls by id.
    static constexpr int kPatientList = 1071;
    static constexpr int kOperatorList = 1072;
    static constexpr int kNewPatient = 1097;
    static constexpr int kNewAttendant = 1098;
    static constexpr int kEditPatient = 1116;
    static constexpr int kEditAttendant = 1117;
    static constexpr int kSearchPatient = 1118;
    static constexpr int kSearchAttendant = 1119;
    static constexpr int kMedication = 1163;
    static constexpr int kAttendantList = 1264;
    static constexpr int kReferring = 1265;
    static constexpr int kAdditionalInfo = 1266;
    static constexpr int kHeight = 1267;
    static constexpr int kWeight = 1268;
    static constexpr int kOpenStudy = 1516;

    struct Buttons {
        bool newPatient = true;
        bool editPatient = false;
        bool newAttendant = true;
        bool editAttendant = false;
        bool ok = false;
    };

    // The lists as the dialog opens (the texts typed stay): the attendant chosen last is
    // selected when it is in the list.
    void SetPatients(std::vector<ActorEntry> entries);
    void SetAttendants(std::vector<ActorEntry> entries, int lastAttendantPos);
    const std::vector<ActorEntry>& Patients() const { return m_Patients; }
    const std::vector<ActorEntry>& Attendants() const { return m_Attendants; }
    int PatientIndex() const { return m_PatientIndex; }
    int AttendantIndex() const { return m_AttendantIndex; }
    const Buttons& GetButtons() const { return m_Buttons; }

    // The user's moves in the lists.
    void PatientSelected(int index);
    void PatientTyped();
    void AttendantSelected(int index);
    void AttendantTyped();

    // A list the database could not give: it is empty, nothing in it is selected, and it is
    // read again at the dialog's next use of the database. Every list read clears it.
    void ListUnread(ActorList list);
    bool IsUnread(ActorList list) const
    {
        return list == ActorList::Patients ? m_PatientsUnread : m_AttendantsUnread;
    }
    // An unread list read again: what was typed into it stays, and nothing is selected but the
    // attendant chosen last, as when the dialog opens, while no attendant text was typed. (The
    // patient list takes SetPatients, which selects nothing either.)
    void AttendantsRefilled(std::vector<ActorEntry> entries, int lastAttendantPos);

    // After an editor or a search ended with OK. The lists have been read again where the
    // editor changed them; the entry found is selected (none when nothing matches).
    void PatientCreated(std::vector<ActorEntry> entries, const QString& editorName);
    void PatientEdited(std::vector<ActorEntry> entries, const QString& idText);
    void PatientFound(const QString& name, const QString& idText);
    void AttendantCreated(std::vector<ActorEntry> entries, const QString& editorName);
    void AttendantEdited(std::vector<ActorEntry> entries, const QString& idText);
    void AttendantFound(const QString& name, const QString& idText);

    // A known patient was chosen anew, with the height and weight of the patient's latest study
    // (nothing when there is none): each stored one replaces its box's text. A patient without
    // any does not keep the previous patient's while the boxes still show them unchanged: they
    // go back to the boxes' first texts.
    void TakeLastMeasures(const std::optional<StudyMeasures>& latest);

    // The row id of the selected patient and attendant; 0 when none is selected.
    int SelectedPatientId() const;
    int SelectedAttendantId() const;

    // The length limits, in the order attendant, patient, operator, referring physician: the
    // first text over its limit.
    std::optional<EditorRefusal> CheckLimits() const;
    // OK: the limits hold and a patient and an attendant are selected; then the ids are taken.
    // Otherwise why not (the dialog stays open).
    std::optional<EditorRefusal> Accept();

    // The texts of the controls.
    QString m_PatientText, m_AttendantText, m_OperatorText, m_Referring;
    static constexpr const char* kFirstWeight = "70";
    QString m_Medication, m_AdditionalInfo, m_Height;
    QString m_Weight = QString::fromLatin1(kFirstWeight);
    // Taken by OK.
    int m_PatientId = 0;
    int m_AttendantId = 0;

private:
    void UpdateOk();
    void SelectPatient(int index);
    void SelectAttendant(int index);

    void TakePatients(std::vector<ActorEntry> entries);
    void TakeAttendants(std::vector<ActorEntry> entries);

    std::vector<ActorEntry> m_Patients;
    std::vector<ActorEntry> m_Attendants;
    bool m_PatientsUnread = false;
    bool m_AttendantsUnread = false;
    int m_PatientIndex = -1;
    int m_AttendantIndex = -1;
    Buttons m_Buttons;
    std::optional<StudyMeasures> m_Prefilled;  // what the last patient's study put in the boxes
};
