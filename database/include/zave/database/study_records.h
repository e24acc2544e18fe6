#pragma once
// Study rows and stage rows: the records that carry them, the recordsets that read them, the writer CEstudios.

#include "zave/database/recordset.h"
#include "zave/database/study_side_data.h"
#include "zave/database/zave_database.h"
#include "zave/wintypes.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zave/exercise/ergo_event_table.h"

class ISamplerBlocks;
namespace signal_file {
struct Check;
}

// Memory for a study's frames, which are read over it at once: the elements are left
// uninitialised, and a large block is anonymous memory in huge pages where the system offers
// them, committed in one call (page by page it can cost more than the read).
void* AllocateSignalMemory(std::size_t bytes);
void FreeSignalMemory(void* block, std::size_t bytes) noexcept;

template <class T>
struct SignalBlockAllocator {
    using value_type = T;
    SignalBlockAllocator() = default;
    template <class U>
    SignalBlockAllocator(const SignalBlockAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateSignalMemory(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { FreeSignalMemory(block, n * sizeof(T)); }
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const SignalBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

// One study row and what goes with it.
struct TStudyData {
    int m_nStudyId = 0;               // ID; -1 while the study has no row
    QString m_strPatientName;         // read only
    QString m_strPatientDni;          // read only
    QString m_strReferring;           // solicitante
    QString m_strAttendantName;       // read only
    QString m_strOperator;            // operador
    QString m_strWeight;              // peso, as text
    QString m_strHeight;              // altura, as text
    QString m_strInstitutionName;     // read only
    QDateTime m_Date;                 // fecha
    int m_nPatientId = 0;             // paciente_id
    int m_nAttendantId = 0;           // analista_id
    int m_nInstitutionId = 0;         // lugar_id
    // The frames the signal readers load, unless the sampler took them in a block of its own.
    std::vector<std::int16_t, SignalBlockAllocator<std::int16_t>> m_SignalBlock;
    int m_nSignalBlockSize = 0;       // its size in bytes
    QString m_strInterpretation;      // reporte
    QString m_strMedication;          // medicacion
    QString m_strAdditionalInfo;      // adicional
    QString m_strProtocolName;        // nombre_protocolo_ergo
    QString m_strProtocolDescription; // desc_protocolo_ergo
    int m_nStudyType = 0;             // tipo_estudio: 0 or 2 one full-frame file, else one compact per stage
    QString m_strProtocolType;        // tipo_protocolo_ergo
    QString m_strObservations;        // observaciones
    // Per signal file, by file index: its number of frames and its first frame in the loaded
    // recording (on saving, the first frame of each event). As many entries as the study has.
    std::vector<int> m_FramesPerFile;
    std::vector<int> m_FirstFrames;
    std::int16_t m_nSaveFormat = 0;   // SaveFormat: 0 whole stages, 1 last 10 s, 2 last N s
    std::int16_t m_nTimeSaved = 0;    // TimeSaved: seconds kept per stage
    int m_nTestEnd = 0;               // TestEnd: where the test's recording ends (ms), 0 unknown
    BYTE m_bStoredStudy = 0;          // opened from the database
    int m_nBaseFileNumber = 0;        // number of the study's first signal file
    QString m_strPrintConfig;         // print_config
    QString m_strInsurance;           // the patient's secure (read only)
    // The patient's row as the holder last read it (ReadPatientRow), with the person's mark
    // (patient_row::kMark), or nothing. Every save writing the study's row files it under the patient
    // whose row holds that mark, whatever their number and names now, and stores the person again with
    // the mark where no row holds it (the database lost them); without a marked row, m_nPatientId stays.
    std::optional<QVariantList> m_PatientRow;
    // StudyMark: the study's own mark (empty for a study never stored); a save updates the row
    // only while it holds this mark.
    QString m_strStudyMark;
    // The version of the row the study read or last wrote (StudyRowVersion), and every version
    // of it the study read or wrote: a save writes over the row only while it holds one of
    // them, or the one the user agreed to replace (m_strReplaceVersion).
    QString m_strRowVersion;
    std::set<QString> m_KnownVersions;
    // Whether m_strRowVersion is a version this workstation's save wrote (rather than read).
    bool m_bRowVersionWrittenHere = false;
    // Whether the database's history held m_strRowVersion's save when read (RowSaveRecorded): an earlier
    // build recorded none, so its absence says nothing; a version written here is always recorded.
    bool m_bRowVersionRecorded = false;
    QString m_strReplaceVersion;
    // The user agreed to store the study again although the database records it as deleted on
    // purpose (ReadStudyDeletion); without it a save of such a study stores nothing.
    bool m_bStoreDeletedAgain = false;
    // The study's rows as read or last saved here (StudyRowsDigest): while they are the same, a save
    // writes neither them nor their signal files and never asks about them. Empty: unknown, so written.
    QString m_strRowsDigest;
    // What the study keeps beside its rows, as its holder has it; a kind not here stays as stored. A save
    // writes only the kinds in m_SideChanged (changed since read or last stored), or all when it stores
    // the study anew, each over the version its copy was made from or one the database went back to
    // (m_SideVersions, ClassifyStored), or another workstation's the user agreed to replace
    // (m_SideReplace). A kind not changed here is written only where the database went back.
    StudySideData m_Side;
    // The digests of m_Side's kinds where the holder computed them already, so they are not computed twice.
    std::map<StudySideKind, SideDigests> m_SideDigests;
    std::set<StudySideKind> m_SideChanged;
    // Kinds whose working copy looks on the disk as when it was made or stored here, by where it lies:
    // not read, and not in m_Side. A save that must write one after all (the database went back to an
    // older version of it, or the study is stored anew) reads it there.
    std::map<StudySideKind, std::filesystem::path> m_SideUnread;
    std::map<StudySideKind, TSideVersions> m_SideVersions;
    std::map<StudySideKind, QString> m_SideReplace;
    // What of another workstation's store a change made here replaces unasked (a report form
    // with nothing written in it, in the place of written findings). May be empty.
    std::function<bool(StudySideKind, const SideFiles& theirs)> m_SideReplaceable;
};

// One stage row of a save with its stretch of signal.
struct TStageData {
    int m_nStudyId = 0;          // estudio_id
    int m_nStageNumber = 0;      // etapa_num, -1 for a comment
    int m_nSystolic = 0;         // sistolica
    int m_nDiastolic = 0;        // diastolica
    int m_nHeartRate = 0;        // pulsaciones
    int m_nStartTime = 0;        // inicio, ms
    QString m_strComment;        // comentario
    int m_nEntryKind = 0;        // tipo_entrada: 0 stage, 1 comment with text, 2 empty comment
    QString m_strLoad;           // carga
    QString m_strDescription;    // descripcion
    QString m_strStageName;      // nombre_etapa
    int m_nO2 = 0;               // O2cons: METs times 10
    int m_nSpare2 = 0;
    int m_nLength = 0;           // bytes of signal: frames times 32
    BYTE m_bStoredStudy = 0;     // the study was opened from the database
    int m_nFirstFrame = 0;       // first frame of the stretch
    int m_nEndFrame = 0;         // the frame after its last
    int m_nFrames = 0;           // end frame minus first frame
    int m_nPrintTime = 0;        // tick_print, ms
    int m_nPrintPercent = 0;     // PorcentPrint
    QString m_strInterpretation; // interpretacion_ecg
    int m_nLeadDlg = 0;          // lead_dlg
    int m_nLeadCompare = 0;      // lead_compear
};

// A save whose commit's answer was lost while the server could not say whether it committed:
// what it wrote, kept until the next save of the study finds out (CEstudios::ResolveSave).
struct TUnresolvedSave {
    std::int64_t transaction = 0;   // the connection's number of its lost commit
    TStudyData study;               // as the save left it: its study id, base file number, first frames
    int events = 0;                 // its number of exercise events
    std::vector<QString> newFiles;  // the signal files it wrote
    std::vector<QString> replaced;  // the stored files its rows no longer name
    int noLongerOurs = 0;           // the id whose row held another study (or none), when it stored a new one
    QString oldMark;                // the study's mark before it was stored anew
    bool otherStudyInRow = false;   // that row held another study
    int patientStoredAgainFrom = 0; // the patient id whose row it stored again (CEstudios::m_nPatientStoredAgainFrom)
    QString version;                // the version of the row it wrote
};

// The marks a study's row holds ("" for none), and whether there is such a row.
struct TStudyRowMarks {
    bool exists = false;
    QString studyMark;
    QString saveMark;
};
TStudyRowMarks ReadStudyRowMarks(CZaveDatabase& db, int studyId);
// The patient's row: the columns InsertPatient writes, in its order, then the person's mark;
// nothing when there is no such row. A refusal throws CDBException.
std::optional<QVariantList> ReadPatientRow(CZaveDatabase& db, int patientId);
// Where each column stands in such a row. kMark: the person's own mark (Pacientes.PatientMark), given
// at the first store and kept through every correction; it names the person as neither the names (a
// name is corrected) nor the number do (a database put back from an older copy hands it out again).
namespace patient_row {
inline constexpr int kFirstName = 0, kFamilyName = 1, kAddress = 2, kCity = 3, kState = 4, kZipCode = 5, kFax = 6,
                     kPhone = 7, kEmail = 8, kSex = 9, kProfessionId = 10, kNationality = 11, kIdText = 12,
                     kBirthDate = 13, kInsurance = 14, kMark = 15;
}
// The patient whose row holds a mark: the number and the row (as ReadPatientRow gives it);
// nothing when no row holds it, or the mark is empty. A refusal throws CDBException.
struct TMarkedPatient {
    int id = 0;
    QVariantList row;
};
std::optional<TMarkedPatient> ReadPatientOfMark(CZaveDatabase& db, const QString& mark);
// A study deleted on purpose (Delete Study Data), as the database records it in the deletion's
// transaction: when, by which workstation (ThisWorkstation) and under which number.
struct TStudyDeletion {
    QDateTime when;
    QString workstation;
    int studyId = 0;
    // Deleted on this workstation.
    bool Here() const;
};
// The deletion recorded of the study of that mark, or nothing (never deleted, or the mark is
// empty). A refusal throws CDBException.
std::optional<TStudyDeletion> ReadStudyDeletion(CZaveDatabase& db, const QString& studyMark);

// The ids of the study rows that hold `mark`, in order: one at most, as the database keeps a
// mark for one row (StudyMarks). A refusal throws CDBException.
std::vector<int> StudiesWithMark(CZaveDatabase& db, const QString& mark);
// The version of a study's row: the mark of its last save (none for a row that no save of this
// version wrote) with "files:" and the mark its files derive (DerivedStudyMark), which every save
// of an earlier version changes with the files it writes, leaving the save mark as it was.
QString StudyRowVersion(CZaveDatabase& db, int studyId, const QString& saveMark);

// Whether the database's history of the study's rows holds the save that wrote that row version (each
// save of this build records its mark there in its transaction; a database put back from an earlier
// copy lost it). A version no save of this build wrote counts as held. A refusal throws CDBException.
bool RowSaveRecorded(CZaveDatabase& db, int studyId, const QString& studyMark, const QString& rowVersion);

// The marks of study rows. A row stored by an earlier version without a mark takes one made
// from its key and the signal files its stage rows name: every workstation gives it the same
// one, and no other study's row derives it.
// A new random mark, for a row inserted now.
QString NewStudyMark();
// What identifies one signal file of a study's row: its name, and its length and checksum as
// written (null where the row keeps none).
struct TStudyFileIdentity {
    QString name;
    QVariant length;
    QVariant crc;
};
// The mark a row without one takes, the same wherever and whenever it is made; empty when the
// row names no file, as nothing then tells its study from another one under the same key.
QString DerivedStudyMark(int studyId, const std::vector<TStudyFileIdentity>& files);
// The files the study's row names, as its derived mark takes them.
std::vector<TStudyFileIdentity> ReadStudyFileIdentity(CZaveDatabase& db, int studyId);
// The derived mark of the study's row as the database holds it now; empty as above.
QString DerivedRowMark(CZaveDatabase& db, int studyId);
// The same, for a row without a mark, while no other row holds that mark; empty when one does:
// the study was stored again in that row while this one had lost its mark to a put-back, and the
// mark is that row's. Read only.
QString FreeDerivedRowMark(CZaveDatabase& db, int studyId);
// The mark the study's row holds, after it took its derived mark where it had none (a random
// one when it names no file, or another row holds that mark); empty when there is no such row.
// A refusal throws CDBException.
QString MarkStudyRow(CZaveDatabase& db, int studyId);
// Gives every row without a mark its derived mark, each row on its own and never waiting long
// for a row another transaction holds (that one is left for later); the number of rows marked.
// A refused read throws CDBException.
int MarkUnmarkedStudyRows(CZaveDatabase& db);

// Holds the study's row to the end of the caller's transaction without changing it, while the
// row holds the study's mark (a row without one that holds a version in `rowVersions` takes it:
// put back from a copy taken before it had a mark). False when the row is gone or holds another
// study. A refusal throws CDBException.
bool HoldOwnStudyRow(CZaveDatabase& db, int studyId, const QString& studyMark, const std::set<QString>& rowVersions);

// The study row with its joined names, through GetStudyData4.
class CDB_Estudios : public CRecordset {
public:
    explicit CDB_Estudios(CZaveDatabase* database);

    // Reads the study's row into the record; TRUE when a row was read. A row without a mark
    // takes its derived one first (MarkStudyRow), so that the record always holds the mark.
    BOOL GetStudyData4(int studyId, TStudyData& study);
    // Deletes the study's side data, signal rows, stage rows, findings values, study row and study data
    // in one transaction (its own or the caller's) that also records the deletion of its mark
    // (ReadStudyDeletion); with its own, it then takes the study out of the pending file. 1, or the
    // driver's negative code of the first failed statement, every row kept and m_strDeleteError saying why.
    int DeleteStudy(int studyId);
    QString m_strDeleteError;

    int m_ID = 0;
    QDateTime m_fecha;
    QString m_Paciente, m_PacienteDNI;
    int m_PacienteId = 0;
    QString m_Solicitante;
    int m_TipoEstudio = 0;
    QString m_Analista, m_Operador, m_Peso, m_Altura;
    int m_AnalistaId = 0;
    QString m_Reporte, m_Medicacion, m_Adicional, m_Institucion;
    int m_InstitucionId = 0;
    QString m_NombreProtocolo, m_DescProtocolo, m_TipoProtocolo, m_Observaciones;
    int m_SaveFormat = 0, m_TimeSaved = 0;
    QString m_PrintConfig, m_secure;
    QString m_StudyMark, m_SaveMark;
    int m_TestEnd = 0;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// The stage rows of a study, in the order they were written.
class CDB_EtapasEstudio : public CDB_BaseClass {
public:
    explicit CDB_EtapasEstudio(CZaveDatabase* database);

    // Opens the stage rows of the record's study on the first row, for the caller to walk.
    // A failure reaches the caller as CDBException.
    void GetErgoEvents(const TStudyData& study);

    int GetPulsaciones() const { return m_Pulsaciones; }
    int GetSistolica() const { return m_Sistolica; }
    int GetDiastolica() const { return m_Diastolica; }
    int GetTickInicio() const { return m_TickInicio; }
    int GetEtapaNum() const { return m_EtapaNum; }
    int GetO2cons() const { return m_O2cons; }
    QString GetComentario() const { return m_Comentario; }
    int GetTipoentrada() const { return m_Tipoentrada; }
    QString GetCarga() const { return m_Carga; }
    QString GetDescripcion() const { return m_Descripcion; }
    int GetPorcentPrint() const { return m_PorcentPrint; }
    QString GetInterpretacionEcg() const { return m_InterpretacionEcg; }
    int GetTickPrint() const { return m_TickPrint; }
    int GetLeadDlg() const { return m_lead_dlg; }
    int GetLeadCompear() const { return m_lead_compear; }

    int m_ID = 0, m_Pulsaciones = 0, m_Sistolica = 0, m_Diastolica = 0, m_TickInicio = 0;
    int m_EtapaNum = 0, m_O2cons = -1;
    QString m_Comentario;
    int m_Tipoentrada = 0;
    QString m_Carga, m_Descripcion, m_NombreEtapa;
    int m_EstudioID = 0, m_PorcentPrint = 0;
    QString m_InterpretacionEcg;
    int m_TickPrint = 0, m_lead_dlg = 0, m_lead_compear = 0;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// The print configuration recorded with a protocol.
class CDB_GetConfigByProtocol : public CRecordset {
public:
    explicit CDB_GetConfigByProtocol(CZaveDatabase* database);
    // The print configuration of the last study of that protocol (exact, case counts); "NoUsed" when none.
    QString GetPrintConfig(const QString& protocolName);

    TStudyData m_data;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// The largest keys of the study and stage tables.
class CDB_GetLastStageID : public CRecordset {
public:
    explicit CDB_GetLastStageID(CZaveDatabase* database);
    // The largest Estudios.ID; 0 when the table is empty or the read fails (reported).
    int GetLastStudyID();
    // The largest Etapa_Estudio.ID; 0 when the read fails (reported).
    int GetLastStageID();

    int m_MaxID = -1;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// Every study with its protocol name, left open for the caller to walk.
class CDB_StudiesData2 : public CRecordset {
public:
    explicit CDB_StudiesData2(CZaveDatabase* database);
    void GetStudiesData2();

    int m_id = 0;
    QString m_ProtocolName;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// A save met versions its holder neither read nor wrote: of the study's rows (another workstation saved
// its values since), of some kinds of its side data (another stored them since), or both: those found.
// storedAs: the record's own row no longer holds the study (the database lost it) and the row of that id
// does, under its mark: it was stored again there, by another workstation or this one. `rows` and
// `kinds` are then that row's versions and nothing was written, so the study is stored once; a save
// with m_nStudyId = storedAs and those versions agreed to replace (m_strReplaceVersion = *rows,
// m_SideReplace = kinds) updates that row. 0: the record's own row.
// deleted: no row holds the study and the database records it as deleted on purpose; nothing was
// written, and a save with m_bStoreDeletedAgain stores it again.
struct CStudySaveConflict {
    std::optional<QString> rows;
    std::map<StudySideKind, QString> kinds;
    int storedAs = 0;
    std::optional<TStudyDeletion> deleted = std::nullopt;
    bool empty() const { return !rows && kinds.empty() && storedAs == 0 && !deleted; }
};

// The writer of study and stage rows. Its single-row writers keep a statement the database
// refuses in the pending-statement file with its markers; a whole save (SaveStudy) keeps
// nothing there and fails instead.
class CEstudios {
public:
    explicit CEstudios(CZaveDatabase* database) : m_pDatabase(database) {}
    virtual ~CEstudios() = default;

    void SetNewStudy(BOOL newStudy) { m_bNewStudy = newStudy; }

    // Updates the study row (id >= 0) or inserts it once (new-study flag), taking the new key
    // into the record. TRUE when written, FALSE when its statement went to the pending file.
    BOOL InsertOrUpdateStudyRow(TStudyData& study, int studyId);
    // The same write without the pending file: a refusal throws CDBException.
    void WriteStudyRow(TStudyData& study, int studyId);
    // The study row of a whole save, under the study's own mark and a new version. A study with an id
    // is updated only while its row holds the record's mark and a version the study read or wrote (a
    // row stored without a mark first takes its derived one, MarkStudyRow, or the record's where it
    // holds a version the study knows: put back from before it was marked); the save mark is checked
    // in the update itself, the files once the update holds the row, and another version throws
    // CStudySaveConflict with nothing written. Where the row is gone or holds another study and another
    // row holds the study's mark, that row is the study: CStudySaveConflict with its id (storedAs) and
    // versions, nothing written. Where no row holds it, it is inserted anew under its mark,
    // m_nNoLongerOurs keeping its old id and m_bOtherStudyInRow saying which; should another
    // workstation store it first meanwhile (the database refuses a second row of one mark; a server's
    // insert waits for that transaction), that row is the study, as above. A new study gets a new mark.
    // The row names the patient FilePatientByMark finds. The record takes the id, the mark and the new
    // version (with the files the row names now: a save that names other files takes it again after
    // their rows); the new save mark is returned, empty when nothing was written. A refusal throws
    // CDBException.
    QString WriteOwnStudyRow(TStudyData& study);
    // Whether the save of the record would meet another version of its rows (where it writes them:
    // `writesRows`) or of a kind it writes, read only before anything is written: the versions met, or
    // nothing. Where the record's row no longer holds the study and another row holds its mark,
    // whatever the save writes: that row's id (storedAs) and versions.
    std::optional<CStudySaveConflict> FindConflict(const TStudyData& study, bool writesRows);
    // The version of the record's study row, while it still holds the study (read only).
    std::optional<QString> OwnRowVersion(const TStudyData& study);
    // Whether the database's history of the study's rows still holds the save that wrote the record's
    // row version (see RowSaveRecorded); a version no save of this build wrote counts as kept (read only).
    bool RowVersionKept(const TStudyData& study);
    // How the study's row stands to the version the record read or last wrote (read only): the
    // one standing of the study against the database, for its save and for its holder.
    enum class RowStanding {
        Gone,         // not the study's: lost to a put-back, or deleted elsewhere and stored again (storedAs)
        Deleted,      // it no longer holds the study, deleted on purpose (RowStand::deleted) and not
                      // stored again since, or deleted here, whatever was stored since
        Held,         // it holds that version
        WentBack,     // an older version this workstation read or wrote: the database was put back
        LostToOther,  // another version, ours (written here, or read with its save recorded) lost to a
                      // put-back: its save left the database's history, so which came later cannot be told
        Other,        // another workstation's, stored over that version or one this one read
    };
    struct RowStand {
        RowStanding standing;
        std::optional<QString> version;  // the version it holds (gone: none, or the version of storedAs)
        // Gone or Deleted: the row of this id holds the study's mark (stored again there, by any workstation);
        // the record's save then stores nothing and meets that row (CStudySaveConflict::storedAs). 0: none.
        int storedAs = 0;
        // Gone or Deleted: the deletion recorded of the study's mark (with storedAs, stored again after it).
        std::optional<TStudyDeletion> deleted = std::nullopt;
    };
    RowStand StandOfRow(const TStudyData& study);
    // Inserts or updates one stage row and has its signal file written with its row.
    // pendingMode 0: the study row exists; 1: the study row is pending.
    BOOL SaveStageRow(TStageData& stage, int pendingMode, int fileNumber, int lastSavedFileNumber,
                      ISamplerBlocks* sampler);
    // Saves a study as one whole. First each event's signal file is written under a new number (from
    // the larger of the record's base file number and `Last_FileName` on, past any number a file or row
    // has) and flushed to the disk; then, in one transaction, the study row and per event its stage row
    // and file row with the file's length and checksum: a study saved before has its i-th stage row
    // updated and its i-th file row pointed at the new file, later events are inserted, and rows past
    // the save's events are deleted (a version of more events the user agreed to replace). The commit
    // goes through only while the database file is still the one opened; only then do the files no row
    // names any more stay a day in their place (KeepReplacedSignalFiles: an older database copy still
    // names them), `Last_FileName` move past the new numbers and the record take the new base number.
    // A kill at any point leaves the stored study with its own signal and the new save whole or absent
    // (unnamed files are set aside at the next start, SetAsideUnnamedSignalFiles). Any row the database
    // refuses fails the save: a study is stored only with all its rows, and nothing of a save waits in
    // the pending file. A stored study whose rows are as read or last saved (m_strRowsDigest) has no
    // rows or files written while its row holds the version last written here (m_strRowVersion) or
    // another workstation's: the row is only held to the commit. The side data (m_Side) is written in
    // the same transaction: the kinds changed here, those the database went back to an older version
    // of, or all when the study is stored anew; none the database already keeps the same.
    // A row or kind holding a version the study neither read nor wrote, and not the one the user agreed
    // to replace, is not written over: FALSE, with m_conflict saying which and nothing written. So too
    // where the database lost the study's row and another row holds its mark (m_conflict->storedAs), so
    // it is never stored twice; and where the row is gone and its deletion recorded, unless the user
    // agreed (m_bStoreDeletedAgain): m_conflict->deleted.
    // FALSE when the save could not be kept (m_strSaveError says why): its new files are removed and
    // what was stored is as it was. Where a server's answer to the commit was lost, it is asked whether
    // it committed (TRUE when it did); when it cannot tell yet, FALSE with m_unresolvedSave set and
    // m_strSaveError the whole message: its files are kept, the record is as it was, and the next save
    // of the study resolves it first.
    // lastRFrame: the frame of the last R wave; it becomes lastAnalysedFrame when it lies before the
    // last event. The last saved file number is no longer needed: the rows tell.
    BOOL SaveStudy(TStudyData& study, const std::vector<TErgoEvent>& events, ISamplerBlocks* sampler,
                   WORD lastSavedFileNumber, DWORD& lastRFrame, DWORD lastAnalysedFrame);

    // Finds out whether an unresolved save was stored. Committed: the files its rows no longer
    // name are removed and `Last_FileName` moves past its numbers (the caller adopts its study
    // id, base file number and first frames). NotCommitted: its files are removed. NotKnown:
    // nothing changes, and m_strSaveError is the whole message.
    CommitOutcome ResolveSave(const TUnresolvedSave& save);

    CZaveDatabase* m_pDatabase;
    BOOL m_bNewStudy = FALSE;
    QString m_strSaveError;
    // Set when the study's rows or a kind the save writes hold a version the study neither read
    // nor wrote (another workstation saved or stored it meanwhile) and not the one to replace:
    // nothing of the save was written, and m_strSaveError is empty.
    std::optional<CStudySaveConflict> m_conflict;
    // A kept save: whether it wrote the study's rows, the kinds the database now keeps as the record has
    // them (written, or found the same) with their versions and digests, and those it wrote over a
    // version older than its copy's own (the database was put back from a copy).
    bool m_bRowsWritten = false;
    // It wrote rows not changed here, over an older version of this workstation's own.
    bool m_bRowsRestored = false;
    // The version this workstation last wrote was lost to a database put back from a copy, and
    // another workstation stored the rows since: which came later cannot be told, so the rows
    // are written, over the other version only when the user agrees (m_conflict).
    bool m_bRowsLost = false;
    std::map<StudySideKind, TSideStored> m_sideKept;
    // The kinds of those it wrote (not found the same).
    std::set<StudySideKind> m_sideWritten;
    std::set<StudySideKind> m_sideRestored;
    std::optional<TUnresolvedSave> m_unresolvedSave;
    // The id the study had when its row turned out to hold another study (or none) and the save stored
    // it as a new study; 0 otherwise. Whether that row held another study rather than being gone.
    int m_nNoLongerOurs = 0;
    bool m_bOtherStudyInRow = false;
    // The patient id the record had when this save stored its patient again (no row held the
    // person's mark: the database had lost them); 0 otherwise, also where the person was found
    // under another number. The record's m_nPatientId is then the patient's new id.
    int m_nPatientStoredAgainFrom = 0;
    // Called once a save has stored the study anew, before its commit, with its old and new number and
    // mark: what the caller keeps under the old number goes with it once the save is kept.
    std::function<void(int oldId, const QString& oldMark, int newId, const QString& newMark)> m_onStoredAnew;

private:
    // One attempt of SaveStudy, step by step (study_save.cpp).
    class SaveRun;
    // One attempt of SaveStudy; `forceRows` writes the rows whatever they hold. `rowsNeeded`: it
    // meant to leave the rows as they were, and found the row no longer holds the study.
    BOOL SaveOnce(TStudyData& study, const std::vector<TErgoEvent>& events, ISamplerBlocks* sampler,
                  DWORD& lastRFrame, DWORD lastAnalysedFrame, bool forceRows, bool& rowsNeeded);
    // Before the study row is written: its patient is the one whose row holds the mark of the record's
    // m_PatientRow, whatever its number and however its names or ID text were corrected (m_nPatientId
    // takes its number); where no row holds the mark, the person is stored again from m_PatientRow with
    // it, once whoever else does the same (m_nPatientStoredAgainFrom). Names and ID texts are never
    // compared; a record without a marked row keeps its number. A refusal throws CDBException.
    void FilePatientByMark(TStudyData& study);
    // The stage row: inserted (newRow) or the row existingKey() gives updated. Returns the key
    // of an inserted row, -1 when it is not known; a refused statement goes to the pending
    // file with its marker and mode becomes 2 (it stays 1 while the study row is pending).
    int WriteStageRow(const TStageData& stage, int& mode, bool newRow, const std::function<int()>& existingKey);
    // The stage row of a whole save: inserted (newRow, its new key returned) or the row of
    // existingKey updated. A refusal throws CDBException; nothing waits in the pending file.
    int StoreStageRow(const TStageData& stage, bool newRow, int existingKey);
    // Points the study's row of oldName at the new file; the old name joins `replaced`. A
    // refusal throws CDBException.
    void ReplaceFileRow(int studyId, const QString& oldName, const QString& newName,
                        const signal_file::Check& check, std::vector<QString>& replaced);
    // A committed save is kept: its study's files no row names any more stay a day in their place
    // (KeepReplacedSignalFiles), and the next save numbers its files from nextFileNumber on at least.
    void KeepCommittedSave(const std::vector<QString>& replaced, int nextFileNumber);
};

// The stretch of signal one exercise event keeps: frames first to end (end not included).
// The stretch of every event of a save (zave::exercise::KeptStretchOf). firstFrames: each event's first
// frame in the signal held (a stored study's joined files), used for a stored study saved in a format
// other than 0; otherwise each event starts at its time. The test ends at the last R wave, or at the
// last analysed frame (which lastRFrame then takes) where the R wave lies before the last event.
std::vector<TStageStretch> PlanStageStretches(const std::vector<TErgoEvent>& events,
                                              const std::vector<int>& firstFrames, bool storedStudy,
                                              int saveFormat, int secondsKept, DWORD& lastRFrame,
                                              DWORD lastAnalysedFrame);

// What the save of the record writes in the study's rows (the study's values, and per event its
// stage row and stretch of signal), as one digest: a save whose digest is the one the record
// was read or last saved with changes none of the rows.
QString StudyRowsDigest(const TStudyData& study, const std::vector<TErgoEvent>& events, DWORD lastRFrame,
                        DWORD lastAnalysedFrame);

// The text of a weight or height as the study row stores it: the number the text begins
// with, 0 when it begins with none.
double TextToNumber(const QString& text);
