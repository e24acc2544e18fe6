#pragma once
// The New Study dialog and the study search. Each shows its rules (CStudyActors, the search
// functions of study_search.h) and forwards what the user does.

#include "zave/database/ui/db_dialog.h"
#include "zave/database/ui/study_actors.h"
#include "zave/database/ui/study_search.h"

#include "zave/grid/image_list.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class CGridCtrl;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The New Study dialog: OK (a patient and an attendant chosen), Open Study or Exit.
class CActorsDialog : public CDbDialog {
public:
    static constexpr UINT kTemplate = 133;

    explicit CActorsDialog(QWidget* parent = nullptr);

    // The document's database, settings and open-study request; given before the dialog runs.
    void SetDocument(CStudyActorsHost* host) { m_pHost = host; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnOpenStudy();
    void OnNewPatient();
    void OnNewAttendant();
    void OnEditPatient();
    void OnEditAttendant();
    void OnSearchPatient();
    void OnSearchAttendant();

    // The choices after OK; each optional text only when its destination is given.
    void GetStudyActors(std::string& attendantName, std::string& patientName, int& attendantId, int& patientId,
                        std::string* operatorText = nullptr, std::string* referringPhysician = nullptr,
                        std::string* medication = nullptr, std::string* additionalInformation = nullptr,
                        std::string* height = nullptr, std::string* weight = nullptr) const;

private:
    CZaveDatabase* Database() const;
    // Reads the controls into the rules' texts; false (the message shown) when a text is over
    // its limit.
    bool ReadControls();
    // Shows the rules' lists, selections and button states; the lists' texts too when asked
    // (never while the user types into them).
    void ShowRules(bool showTexts);
    void FillList(QComboBox* list, const std::vector<ActorEntry>& entries, int selected, const QString* text);
    void OnPatientSelected(int index);
    // A known patient chosen anew brings the height and weight of the patient's latest study.
    void TakePatientMeasures(int previousPatient);
    void OnAttendantSelected(int index);
    // A list as the database gives it; when it cannot, `read` is false, the list is empty and
    // the failure waits to be told (unless the user already knows that this list is unread).
    std::vector<ActorEntry> ReadList(ActorList list, bool& read);
    // A list read (at the start, or again after an editor changed it) and handed to the rules;
    // marked unread when it cannot be read.
    void ReadListInto(ActorList list, const std::function<void(std::vector<ActorEntry>)>& take);
    // The lists that could not be read, read again; true when one was.
    bool RefillUnreadLists();
    // After an editor or a search opened from here: the lists that could not be read are read
    // again, the lists shown when they or the editor changed them, and failures told.
    void AfterDatabaseUse(bool changed);
    // Tells, over the dialog, the lists that could not be read since it was last told.
    void TellUnreadLists();

    CStudyActorsHost* m_pHost = nullptr;
    CStudyActors m_Rules;
    ActorsSettings m_Settings;
    QComboBox *m_PatientList = nullptr, *m_AttendantList = nullptr, *m_OperatorList = nullptr;
    QLineEdit *m_Referring = nullptr, *m_Height = nullptr, *m_Weight = nullptr;
    QPlainTextEdit *m_Medication = nullptr, *m_AdditionalInfo = nullptr;
    QPushButton *m_NewPatient = nullptr, *m_EditPatient = nullptr, *m_SearchPatient = nullptr;
    QPushButton *m_NewAttendant = nullptr, *m_EditAttendant = nullptr, *m_SearchAttendant = nullptr;
    QPushButton *m_Ok = nullptr, *m_Exit = nullptr, *m_OpenStudy = nullptr;
    bool m_Showing = false;  // the program, not the user, is changing the lists
    // Lists whose failure waits to be told, with the database's words of the first.
    struct Untold {
        bool patients = false;
        bool attendants = false;
        QString words;
    } m_Untold;
    bool m_MeasuresUnread = false;  // told once until they can be read again
};

// The study search: the stored studies, narrowed by patient, referring physician and dates;
// View Details hands the chosen study's id back, Delete Study Data removes a study.
class CSearchTest : public CDbDialog {
public:
    static constexpr UINT kTemplate = 216;
    // "... delete the study of %s of %s?" with the patient and the study's date as listed.
    static constexpr UINT kDeleteQuestion = 6251;
    // After it: a workstation still holding the study open is asked whether to store it again.
    static constexpr UINT kDeleteHoldersAskedText = 6975;
    static constexpr UINT kNoStudyMatchesText = 6252;
    static constexpr UINT kChooseStudyToDeleteText = 6253;
    static constexpr UINT kDatesNotInCalendarText = 6254;
    // The date edits (From month, day, year, To month, day, year) and their up-down controls.
    static constexpr std::array<int, 6> kDateEdits = {1129, 1131, 1133, 1135, 1137, 1139};
    static constexpr std::array<int, 6> kDateArrows = {1130, 1132, 1134, 1136, 1138, 1140};

    explicit CSearchTest(QWidget* parent = nullptr);

    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }

    // The list of every stored study and the last year's dates. When the studies cannot be
    // read the dialog opens without them, and the user is told why over it once it is up.
    BOOL OnInitDialog() override;
    // Search: the list of the studies that match; when none does, or the studies cannot be
    // read, the user is told.
    void OnSearch();
    // View Details: the first selected row's study, or Close when none is selected.
    void OnOK() override;
    void OnDeleteStudy();
    // An arrow of a date box: the step is taken only when the date stays a date.
    bool OnDateStep(SearchDateBox box, int step);

    // The chosen study after View Details; -1 before.
    int GetSelectedStudyId() const { return m_SelectedId; }

    CGridCtrl* GetGrid() const { return m_Grid; }
    SearchDateTexts GetDateTexts() const;
    void SetDateTexts(const SearchDateTexts& texts);

private:
    // Lists the matching studies; false when the search could not run (the list stays).
    bool Search();
    void Fill(const std::vector<StudyListRow>& rows);
    // The study id of the first selected row; -1 when none is selected.
    int SelectedRowStudy();

    CZaveDatabase* m_pDatabase = nullptr;
    QLineEdit *m_PatientId = nullptr, *m_PatientName = nullptr, *m_FamilyName = nullptr, *m_Referral = nullptr;
    std::array<QLineEdit*, 6> m_Dates{};
    CGridCtrl* m_Grid = nullptr;
    CImageList m_Images;
    int m_SelectedId = -1;
};
