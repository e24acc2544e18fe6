#pragma once
// Finding and opening a stored study: the short study list, its filters and date range, the
// date boxes' steps, and reading a chosen study with its signal back.

#include "zave/database/recordset.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/wintypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The stored studies, short: every one, or those the filters and dates find.
class CDB_StudiesShort : public CRecordset {
public:
    explicit CDB_StudiesShort(CZaveDatabase* database) : CRecordset(database) {}

    // Every stored study. A failure reaches the caller as CDBException.
    void GetStudiesShort();
    // The studies whose patient id, patient name, family name and referring physician contain
    // the texts (an empty text matches every study) dated within the range of the date texts
    // (see StudySearchRange). FALSE when a date is not a date or the read failed; the
    // recordset is then closed, and after a failed read `why` (when given) holds the
    // database's message.
    BOOL GetStudiesFiltered(const QString& patientId, const QString& patientName, const QString& familyName,
                            const QString& referring, const QString& fromDay, const QString& fromMonth,
                            const QString& fromYear, const QString& toDay, const QString& toMonth,
                            const QString& toYear, QString* why = nullptr);

    int GetID() const { return m_ID; }
    QString GetFecha() const { return m_fecha; }
    QString GetPaciente() const { return m_Paciente; }
    QString GetPacienteDNI() const { return m_PacienteDNI; }
    int GetPacienteId() const { return m_PacienteId; }
    QString GetSolicitante() const { return m_Solicitante; }
    int GetTipoEstudio() const { return m_TipoEstudio; }

    int m_ID = 0;
    QString m_fecha;
    QString m_Paciente;
    QString m_PacienteDNI;
    int m_PacienteId = 0;
    QString m_Solicitante;
    int m_TipoEstudio = 0;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// The date of three typed texts: all numbers and a day of the calendar, else nothing.
std::optional<QDate> DateOfTexts(const QString& day, const QString& month, const QString& year);

// The date range of a search. A side whose three texts are not all filled has no bound; the
// last day's bound is the start of the day after it, so the whole last day is found.
struct StudySearchRange {
    std::optional<QDateTime> first;
    std::optional<QDateTime> last;
    bool valid = true;  // false when a filled side is not a date
};
StudySearchRange MakeStudySearchRange(const QString& fromDay, const QString& fromMonth, const QString& fromYear,
                                      const QString& toDay, const QString& toMonth, const QString& toYear);

// The six date boxes of the search, in this order, and whether an arrow's step of one of them
// keeps a real date. The To day is tested one day further, so its arrows stop a day before a
// month's last day (typing that day is still accepted).
enum class SearchDateBox { FromMonth, FromDay, FromYear, ToMonth, ToDay, ToYear };
using SearchDateTexts = std::array<QString, 6>;
bool SearchDateStepAllowed(const SearchDateTexts& texts, SearchDateBox box, int step);

// One row of the study list.
struct StudyListRow {
    int id = 0;
    QString date;
    QString patient;
    QString dni;
    int patientId = 0;
    QString referring;
    int type = 0;
};
// A study date of the list as the user reads it ("Dec 13, 2026 13:49" in English); a text
// that is not a date and time is shown as it stands.
QString StudyListDateText(const QString& stored);
// The rows of an open recordset, from its current row on.
std::vector<StudyListRow> ReadStudyRows(CDB_StudiesShort& studies);

// What the user is told, in the chosen language, when the stored studies cannot be read: as the
// search opens (its list stays empty) or for a search asked for (the list stays as it was). The
// text says that the study in memory is kept and ends with the database's own words.
enum class StudyListRead { Opening, Search };
inline constexpr UINT kStudiesUnreadAtOpeningText = 6480;
inline constexpr UINT kStudiesUnreadAtSearchText = 6481;
inline constexpr UINT kStudyInMemoryKeptText = 6482;
std::string StudiesUnreadMessage(StudyListRead read, const QString& databaseWords);

// Reads the study's row into the record and its signal into the recording store: a study of
// type 0 or 2 from its one full-frame file, any other from its stage files. FALSE when the row
// or the signal could not be read (the readers have reported why); what was read stays. When
// none of the study's signal files is in this workstation's data folder, `folderWithoutFiles`
// (when given) names that folder; it is left empty otherwise.
BOOL LoadStoredStudy(CZaveDatabase* database, int studyId, TStudyData& study, ISamplerBlocks* sampler,
                     std::filesystem::path* folderWithoutFiles = nullptr);
// Removes the study's rows in one transaction, then its signal files. false, with the
// database's reason in `why`, when the rows were refused: then the rows and files are kept.
// A file that could not be removed after the rows went is named in `leftover` ("name: reason",
// one a line); the study is deleted all the same.
bool DeleteStoredStudy(CZaveDatabase* database, int studyId, QString* why = nullptr, QString* leftover = nullptr);
