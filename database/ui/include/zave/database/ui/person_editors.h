#pragma once
// What the patient and attendant editors do, apart from their windows: the members the
// dialogs show, their limits, the birth date and the age, the automatic id, and what OK writes.

#include "zave/database/ui/people_records.h"
#include "zave/database/ui/sorted_list.h"
#include "zave/wintypes.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class CZaveDatabase;

// The age text of a birth date: the whole days to today divided by 365, 0 when negative, as
// string 2053 "%ld year%c" with a blank after 1 and "s" after any other number.
long AgeInYears(const QDate& birth, const QDate& today);
QString AgeText(const QDate& birth, const QDate& today);

// The birth-date boxes.
enum class DateField { Day, Month, Year };
inline constexpr int kMinYear = 1850;
inline constexpr int kMaxYear = 3000;

// Removes one entry from the pending file (an editor's earlier refused insert that a retry
// replaces). NotWaiting when the file, read whole, does not hold it; StillWaiting when the file
// cannot be read whole or rewritten, so that the entry may still be there for the next start.
enum class PendingWithdrawal { Withdrawn, NotWaiting, StillWaiting };
PendingWithdrawal WithdrawPendingEntry(CZaveDatabase& database, const QString& entryId);

// A value a dialog does not accept: the control to go back to and the message to show.
struct EditorRefusal {
    int controlId = 0;
    QString message;
};

// A text member with the control it is shown in and its limit (0: none).
struct TextField {
    int controlId;
    QString* value;
    int limit;
};

// Members and rules both editors share.
class CPersonEditor {
public:
    explicit CPersonEditor(CZaveDatabase* database) : m_pDatabase(database) {}
    virtual ~CPersonEditor() = default;

    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }
    CZaveDatabase* GetDatabase() const { return m_pDatabase; }
    // The text typed in the New Study dialog: shown as the family name.
    void SetName(const QString& name) { m_Name = name; }
    void SetAutoId(BOOL on, const QString& prefix)
    {
        m_AutoId = on;
        m_Prefix = prefix;
    }
    // The stored person to edit instead of a new one.
    void SetEditedId(int id)
    {
        m_EditedId = id;
        m_Edit = TRUE;
    }
    BOOL IsEditing() const { return m_Edit; }
    // The stored person could not be read: OK writes nothing (the dialog disables it).
    bool ReadFailed() const { return m_ReadFailed; }
    // What the preparation could not read: the editor's list (professions or titles), the
    // stored person, the automatic id; and the database's words of the first failure (none
    // when the stored person is simply not there).
    struct Unread {
        bool list = false;
        bool record = false;
        bool autoId = false;
        QString words;
        bool Any() const { return list || record || autoId; }
    };
    // The message that tells it, in the chosen language; empty when everything was read.
    std::string UnreadMessage() const;
    // "family, first".
    QString GetName() const { return QStringLiteral("%1, %2").arg(m_FamilyName, m_FirstName); }

    // Recomputes the age text from the birth-date members.
    void UpdateAge(const QDate& today);
    // A step of one birth-date box: refused (false, nothing changed) when the box would leave
    // its range or the date would be impossible; otherwise the box moves and the age follows.
    bool StepBirthDate(DateField field, int delta, const QDate& today);
    // The limits of the text members and the ranges of the date boxes, in the order of the
    // dialog's boxes: the first value it does not accept.
    std::optional<EditorRefusal> CheckLimits();
    // Preparing, as the dialog opens: the family name takes the name handed over, the date
    // boxes today, a stored person is loaded, a new one gets the automatic id when asked.
    // A read the database refuses reaches the caller as CDBException once the other steps
    // are done.
    void Prepare(const QDate& today);
    // OK: checks what the person must have and writes it. Empty when written; otherwise why
    // not (the editor stays open). A write the database server did not answer is told as
    // such, with the database's words, not as values to check.
    std::optional<EditorRefusal> Save();

    // Members shown by the dialog.
    QString m_IdText, m_FirstName, m_FamilyName, m_Sex, m_Age;
    int m_Day = 1, m_Month = 1, m_Year = 2000;
    QString m_Address, m_ZipCode, m_City, m_State, m_Phone, m_Email;

protected:
    virtual std::vector<TextField> Fields() = 0;
    virtual UINT MaleString() const = 0;
    virtual void FillLists() = 0;
    virtual void Load() = 0;
    virtual QString NextIdTable() const = 0;
    virtual UINT UpdateErrorString() const = 0;
    virtual UINT InsertErrorString() const = 0;
    // "The new ... could not be added: the database server did not answer."
    virtual UINT NotAddedString() const = 0;
    // "The ... cannot be read now, so the list of ... is empty."
    virtual UINT ListUnreadString() const = 0;
    virtual int IdControl() const = 0;
    virtual int DateControl(DateField field) const = 0;
    // The stored person, the edited one aside, who already has the id text: their name as
    // the lists show it (empty when the database does not give one), or nothing when nobody
    // has it. A read the database refuses reaches the caller as CDBException.
    virtual std::optional<QString> IdTextHolder(const QString& idText) = 0;
    // What OK says of an id text another person has; `holder` names that person (empty when
    // not known). By default the editor's update or insert error.
    virtual QString IdTakenMessage(const QString& holder) const;
    // 1 when written; an insert keeps its refused statement under *pendingEntry. What the
    // database said of a refusal goes to *refusal.
    virtual int Write(const QDate& birth, QString* pendingEntry, WriteRefusal* refusal) = 0;
    // A possible birth date the person may still not have: nothing when it will do.
    virtual std::optional<EditorRefusal> CheckBirthDate(const QDate& /*birth*/) { return std::nullopt; }
    // The stored person could not be read: what reaches the caller. With the database's words
    // when it gave any; without, the person is simply not there.
    [[noreturn]] void ThrowUnread(const char* whose, const char* statement, const QString& words = QString()) const;
    void TakeBirthDate(const QDateTime& birth, const QDate& today);
    // The members a patient's and an attendant's record both hold, read from one and written
    // into one; `idText` is the record's id text.
    template <class Record>
    void TakeRecord(const Record& record, const QString& idText);
    template <class Record>
    void PutRecord(Record& record, QString& idText, const QDate& birth) const;
    QDate BirthDate() const { return QDate(m_Year, m_Month, m_Day); }

    CZaveDatabase* m_pDatabase;
    int m_EditedId = 0;
    BOOL m_Edit = FALSE;
    BOOL m_AutoId = FALSE;
    QString m_Prefix;
    QString m_Name;
    QString m_LoadedIdText;  // the id text of the stored person, to tell a change
    bool m_ReadFailed = false;
    Unread m_Unread;
    QString m_PendingEntry;  // this editor's refused insert waiting in the pending file
    QDate m_Today;           // the day the editor was prepared on
};

class CPatientEditor : public CPersonEditor {
public:
    explicit CPatientEditor(CZaveDatabase* database = nullptr) : CPersonEditor(database) {}

    // Reads the professions anew into the list (sorted; the data is the row id).
    void FillProfessions();
    // Selects the first profession that begins with the profession text (ignoring case);
    // nothing changes when none does.
    void SelectProfession();

    QString m_Nationality, m_Insurance, m_Fax;
    QString m_Profession;
    int m_ProfessionIndex = -1;  // the selected entry of the list
    CSortedList<int> m_Professions;

    static constexpr int kInsuranceLimit = 50;  // the width of its column

protected:
    std::vector<TextField> Fields() override;
    UINT MaleString() const override;
    void FillLists() override { FillProfessions(); }
    void Load() override;
    QString NextIdTable() const override { return QStringLiteral("Pacientes"); }
    UINT UpdateErrorString() const override;
    UINT InsertErrorString() const override;
    UINT NotAddedString() const override;
    UINT ListUnreadString() const override;
    int IdControl() const override { return 1086; }
    int DateControl(DateField field) const override;
    std::optional<QString> IdTextHolder(const QString& idText) override;
    // "The patient ID ... is already taken by ...", naming the holder when known.
    QString IdTakenMessage(const QString& holder) const override;
    int Write(const QDate& birth, QString* pendingEntry, WriteRefusal* refusal) override;
    // A patient's age sets the test's target rate: the date boxes start on today, which is
    // never taken as a birth date, nor a day after it.
    std::optional<EditorRefusal> CheckBirthDate(const QDate& birth) override;
};

class COperatorEditor : public CPersonEditor {
public:
    explicit COperatorEditor(CZaveDatabase* database = nullptr) : CPersonEditor(database) {}

    void FillTitles();

    QString m_Title;
    int m_TitleIndex = -1;
    CSortedList<int> m_Titles;

protected:
    std::vector<TextField> Fields() override;
    UINT MaleString() const override;
    void FillLists() override { FillTitles(); }
    void Load() override;
    QString NextIdTable() const override { return QStringLiteral("Operadores"); }
    UINT UpdateErrorString() const override;
    UINT InsertErrorString() const override;
    UINT NotAddedString() const override;
    UINT ListUnreadString() const override;
    int IdControl() const override { return 1085; }
    int DateControl(DateField field) const override;
    std::optional<QString> IdTextHolder(const QString& idText) override;
    int Write(const QDate& birth, QString* pendingEntry, WriteRefusal* refusal) override;
};

// One row of a patient or attendant search.
struct PersonRow {
    int id = 0;
    QString dni;
    QString name;
};
// Every patient, or those whose first name, family name and id contain the texts (case and
// accents aside). A failure reaches the caller as CDBException.
std::vector<PersonRow> ListPatients(CZaveDatabase* database);
std::vector<PersonRow> SearchPatients(CZaveDatabase* database, const QString& first, const QString& family,
                                      const QString& id);
std::vector<PersonRow> ListOperators(CZaveDatabase* database);
std::vector<PersonRow> SearchOperators(CZaveDatabase* database, const QString& first, const QString& family,
                                       const QString& id);
