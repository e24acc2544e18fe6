// Saving a study: the stretch each exercise event keeps, and the writer's walk over the events
// that stores the study row, the stage rows and the signal files as one whole.

#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/save_steps.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "database_texts.h"
#include "signal_folder.h"
#include "study_row_values.h"

#include "zave/exercise/ergo_event_table.h"

#include <zave/log.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct SaveFailure {
    QString text;
};

// A number chosen for a new signal file was taken meanwhile: another save made that file.
struct FileNumberTaken {
    int number;
};

bool IsNamedByARow(CZaveDatabase& db, const QString& name)
{
    const StatementResult named = db.Execute(QStringLiteral("CountSignalFileRows"), {name});
    return !named.rows.empty() && named.rows.front().value(0).toInt() > 0;
}

// The first of `count` consecutive file numbers from `from` on, past every number this clinic has
// given (whatever this workstation's counter says), that no file of the folder nor row has: a save
// never writes over anything, and a number names one recording only.
int FreeFileNumbers(CZaveDatabase& db, const QString& dataDir, int from, int count)
{
    constexpr int kLastNumber = 99999999;  // eight digits
    QString unreadable;
    const std::optional<int> unused = FirstUnusedSignalFileNumber(db, unreadable);
    if (!unused)
        throw SaveFailure{unreadable};
    int base = std::max({from, 1, *unused});
    for (;;) {
        if (base > kLastNumber - count)
            throw SaveFailure{dbtext::Text(dbtext::kNoFreeFileNumbers)};
        int clash = -1;
        for (int i = 0; i < count && clash < 0; ++i) {
            const QString name = SignalFileName(base + i);
            const fs::path path = SignalFilePath(dataDir, name);
            std::error_code ec;
            if (fs::exists(path, ec) || fs::exists(fs::path(path.string() + ".previous"), ec) ||
                IsNamedByARow(db, name))
                clash = i;
        }
        if (clash < 0)
            return base;
        base += clash + 1;
    }
}

// The new signal files of one save, under numbers nothing has: the stored study's files stay untouched
// until the rows naming the new ones are committed, and a save not kept removes them.
class NewSignalFiles {
public:
    explicit NewSignalFiles(CZaveDatabase& db) : m_db(db) {}
    NewSignalFiles(const NewSignalFiles&) = delete;
    NewSignalFiles& operator=(const NewSignalFiles&) = delete;
    ~NewSignalFiles()
    {
        CloseAll();
        if (m_kept)
            return;
        for (const fs::path& path : m_paths) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }

    // The file is written and its way to the disk started; Sync makes every file durable.
    signal_file::Check Write(const TStageData& stage, const QString& dataDir, int fileNumber,
                             ISamplerBlocks* sampler)
    {
        const fs::path path = SignalFilePath(dataDir, SignalFileName(fileNumber));
        signal_file::Check check;
        QString error;
        bool cannotCreate = false;
        int fd = -1;
        if (!CDB_DataEstudios(&m_db).WriteNewSignalFile(stage, fileNumber, sampler, check, &error, &cannotCreate, &fd)) {
            std::error_code ec;
            if (cannotCreate && fs::exists(path, ec))
                throw FileNumberTaken{fileNumber};
            throw SaveFailure{error};
        }
        m_paths.push_back(path);
        m_open.push_back(fd);
        return check;
    }
    // Every file whole on the disk, then their names in their folder: the writes overlap, not queue.
    void Sync()
    {
        for (std::size_t i = 0; i < m_open.size(); ++i) {
            if (::fsync(m_open[i]) != 0) {
                const int error = errno;
                throw SaveFailure{dbtext::Text(dbtext::kSignalFileNotOnDisk, QString::fromStdString(m_paths[i].string()),
                                               QString::fromStdString(std::generic_category().message(error)))};
            }
        }
        if (!CloseAll())
            throw SaveFailure{dbtext::Text(dbtext::kSignalFilesNotClosed)};
        if (!m_paths.empty() && !SyncFolder(m_paths.front().parent_path()))
            throw SaveFailure{dbtext::Text(dbtext::kSignalFolderNotSynced,
                                           QString::fromStdString(m_paths.front().parent_path().string()))};
    }
    // A folder removed since the files were written fails the save before any row names them.
    void CheckStillThere() const
    {
        for (const fs::path& path : m_paths) {
            std::error_code ec;
            if (!fs::is_regular_file(path, ec))
                throw SaveFailure{dbtext::Text(dbtext::kSignalFileGone, QString::fromStdString(path.string()))};
        }
    }
    void Keep() { m_kept = true; }
    void RemoveAll()
    {
        CloseAll();
        for (const fs::path& path : m_paths) {
            std::error_code ec;
            fs::remove(path, ec);
        }
        m_paths.clear();
    }

private:
    bool CloseAll()
    {
        bool closed = true;
        for (int fd : m_open)
            closed = ::close(fd) == 0 && closed;
        m_open.clear();
        return closed;
    }

    CZaveDatabase& m_db;
    std::vector<fs::path> m_paths;
    std::vector<int> m_open;  // descriptors of the files not yet made durable
    bool m_kept = false;
};

// The rows a study has from its earlier saves, in the order they were written: event i of a
// save updates the i-th stage row and names its new file in the i-th file row.
struct StoredRows {
    std::vector<int> stageKeys;
    std::vector<QString> fileNames;
};

StoredRows ReadStoredRows(CZaveDatabase& db, int studyId)
{
    StoredRows rows;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetStudyStageKeys"), {studyId}).rows)
        rows.stageKeys.push_back(row.value(0).toInt());
    for (const QVariantList& row : db.Execute(QStringLiteral("GetSignalData2"), {studyId}).rows)
        rows.fileNames.push_back(row.value(2).toString());
    return rows;
}

// The stage row of an event, without its study id and stretch.
TStageData StageOf(const TErgoEvent& e, bool storedStudy)
{
    TStageData d;
    d.m_nStartTime = e.time;
    d.m_strLoad = QString::fromStdString(e.loadText);
    d.m_nSystolic = e.systolic;
    d.m_nDiastolic = e.diastolic;
    d.m_nHeartRate = e.heartRate;
    d.m_nStageNumber = e.stage;
    d.m_nO2 = e.mets;
    d.m_nPrintTime = e.printTime;
    d.m_nPrintPercent = e.printPercentage;
    d.m_strInterpretation = QString::fromStdString(e.interpretation);
    d.m_nLeadDlg = e.measurementLead;
    d.m_nLeadCompare = e.comparisonLead;
    const QString name = QString::fromStdString(e.name);
    d.m_strDescription = name;
    if (e.stage < 0) {
        d.m_strComment = name;
        d.m_nEntryKind = name.isEmpty() ? 2 : 1;
        d.m_nSpare2 = 0;
    }
    d.m_bStoredStudy = storedStudy ? 1 : 0;
    return d;
}

// The digest of what a save writes in the study's rows.
QString RowsDigest(const TStudyData& s, const std::vector<TErgoEvent>& events,
                   const std::vector<TStageStretch>& stretches)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << UpdateStudyValues(s, 0) << qint32(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        out << StageValues(StageOf(events[i], s.m_bStoredStudy != 0)) << qint32(stretches[i].first)
            << qint32(stretches[i].end);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex());
}

// Only another workstation's version the user agreed to replace may be written over.
bool MayReplaceKind(const TStudyData& s, StudySideKind kind, const QString& version)
{
    const auto replace = s.m_SideReplace.find(kind);
    return replace != s.m_SideReplace.end() && replace->second == version;
}

// What a save does with each kind of what the study keeps.
struct SidePlan {
    std::map<StudySideKind, SideDigests> write;    // the kinds to write, with their digests
    std::map<StudySideKind, TSideWrite> how;       // how each is written over what is kept
    std::set<StudySideKind> overTheirs;            // written over a version the copy's did not come before
    std::map<StudySideKind, TSideStored> kept;     // what the database keeps of them once the save is
                                                   // kept (a kind written takes its version then)
    std::map<StudySideKind, TSideVersions> known;  // what the copies know of them then
    std::set<StudySideKind> restored;              // written where the database lost the copy's version
    std::map<StudySideKind, QString> conflicts;    // versions the save may not write over
    std::map<StudySideKind, SideFiles> read;       // the working copies it read to write them
};

// The kinds changed here (every kind, for a study stored anew), against what the database keeps
// under the row of `studyId`.
SidePlan PlanSideKinds(CZaveDatabase& db, const TStudyData& s, int studyId, bool anew)
{
    SidePlan plan;
    const StudySideVersions stored = anew || (s.m_Side.empty() && s.m_SideUnread.empty())
                                         ? StudySideVersions()
                                         : ReadStudySideVersions(db, studyId, s.m_strStudyMark);
    std::set<StudySideKind> kinds;
    for (const auto& [kind, files] : s.m_Side)
        kinds.insert(kind);
    for (const auto& [kind, place] : s.m_SideUnread)
        kinds.insert(kind);
    for (const StudySideKind kind : kinds) {
        const TSideStored now = StoredKind(stored, kind);
        // One that knows nothing of a kind made no copy of it; a study stored anew starts anew.
        const auto held = s.m_SideVersions.find(kind);
        const TSideVersions copy = anew || held == s.m_SideVersions.end() ? TSideVersions() : held->second;
        const SideStoredBy by =
            anew ? SideStoredBy::Made : PlaceStoredKind(db, studyId, s.m_strStudyMark, kind, copy, now);
        const bool changed = anew || s.m_SideChanged.count(kind) > 0;
        const SideAction action = DecideSideAction(by, changed);
        // A kind not changed here is written only where the database was put back to a version older
        // than the one stored here; anything else about its copy waits for the copy's next read.
        if (!changed && action != SideAction::StoreAgain)
            continue;
        const SideFiles* files = nullptr;
        if (const auto read = s.m_Side.find(kind); read != s.m_Side.end()) {
            files = &read->second;
        } else {
            // A copy left unread, unchanged since it was made, is read now that it is written.
            QString why;
            std::optional<SideFiles> copy = ReadWorkingCopy(kind, s.m_SideUnread.at(kind), &why);
            if (!copy)
                throw SaveFailure{why};
            files = &(plan.read[kind] = std::move(*copy));
        }
        // The holder may have digested them already.
        const auto given = s.m_SideDigests.find(kind);
        SideDigests digests = given != s.m_SideDigests.end() ? given->second : DigestsOf(*files);
        const QString ours = KindDigest(digests);
        // The database keeps these very bytes: nothing to write, whoever stored them.
        if (now.digest == ours) {
            plan.kept[kind] = now;
            TSideVersions& known = plan.known[kind] = copy;
            if (by != SideStoredBy::Made) {
                known = StudySideVersionsOf(db, studyId, s.m_strStudyMark, kind, now);
                known.Keep(copy.lineage, false);
            }
            continue;
        }
        TSideWrite& how = plan.how[kind];
        switch (action) {
        case SideAction::StoreOurs: how.history = copy.Unshared(); break;
        case SideAction::StoreAgain:
            // Stored again, with the history the database lost; as the version it was where
            // nothing was changed here since.
            plan.restored.insert(kind);
            how.history = copy.lineage;
            if (!changed)
                how.version = copy.made;
            break;
        case SideAction::TakeTheirs:  // not for a kind changed here
        case SideAction::KeepBoth:
            // Another workstation's version, which a change made here replaces only where the
            // user agreed to, or a form nobody wrote in.
            if (!MayReplaceKind(s, kind, now.version) &&
                !(s.m_SideReplaceable &&
                  s.m_SideReplaceable(kind, ReadStudySideKind(db, studyId, s.m_strStudyMark, kind)))) {
                plan.how.erase(kind);
                plan.conflicts[kind] = now.version;
                continue;
            }
            how.history = copy.lineage;
            plan.overTheirs.insert(kind);
            break;
        }
        plan.known[kind] = copy;
        plan.write[kind] = std::move(digests);
    }
    return plan;
}

// Where each event begins in the signal held: a stored study saved per stage holds its joined
// files (firstFrames); a recording, or a study stored whole, each event at its time, the first at 0.
std::vector<int> HeldStarts(const std::vector<TErgoEvent>& events, const std::vector<int>& firstFrames,
                            bool storedStudy, int saveFormat)
{
    std::vector<int> starts;
    for (std::size_t i = 0; i < events.size(); ++i)
        starts.push_back(i == 0                                                       ? 0
                         : storedStudy && saveFormat != 0 && i < firstFrames.size() ? firstFrames[i]
                                                                                      : events[i].time);
    return starts;
}

}  // namespace

std::vector<TStageStretch> PlanStageStretches(const std::vector<TErgoEvent>& events,
                                              const std::vector<int>& firstFrames, bool storedStudy,
                                              int saveFormat, int secondsKept, DWORD& lastRFrame,
                                              DWORD lastAnalysedFrame)
{
    // Laid out on the clock of the signal held.
    std::vector<TErgoEvent> rows = events;
    const std::vector<int> starts = HeldStarts(events, firstFrames, storedStudy, saveFormat);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].time = starts[i];
    lastRFrame = zave::exercise::TestEndOf(rows, lastRFrame, lastAnalysedFrame);
    std::vector<TStageStretch> stretches;
    for (std::size_t i = 0; i < rows.size(); ++i)
        stretches.push_back(zave::exercise::KeptStretchOf(rows, i, saveFormat, secondsKept, lastRFrame));
    return stretches;
}

std::map<StudySideKind, QString> FindSideConflicts(CZaveDatabase& db, const TStudyData& s, int studyId)
{
    return PlanSideKinds(db, s, studyId, false).conflicts;
}

QString StudyRowsDigest(const TStudyData& s, const std::vector<TErgoEvent>& events, DWORD lastRFrame,
                        DWORD lastAnalysedFrame)
{
    return RowsDigest(s, events,
                      PlanStageStretches(events, s.m_FirstFrames, s.m_bStoredStudy != 0, s.m_nSaveFormat,
                                         s.m_nTimeSaved, lastRFrame, lastAnalysedFrame));
}

BOOL CEstudios::SaveStudy(TStudyData& s, const std::vector<TErgoEvent>& events, ISamplerBlocks* sampler,
                          WORD, DWORD& lastRFrame, DWORD lastAnalysedFrame)
{
    bool rowsNeeded = false;
    const BOOL saved = SaveOnce(s, events, sampler, lastRFrame, lastAnalysedFrame, false, rowsNeeded);
    // A stored study whose rows the save left as they were, and whose row turned out not to hold
    // it once the save held it, is saved again as a study stored anew, rows and files and all.
    if (!saved && rowsNeeded)
        return SaveOnce(s, events, sampler, lastRFrame, lastAnalysedFrame, true, rowsNeeded);
    return saved;
}

// One attempt of a save: the plan of its stretches and rows, the signal files, the rows and what
// the study keeps beside them in one transaction, and what becomes of the record after it.
class CEstudios::SaveRun {
public:
    SaveRun(CEstudios& writer, TStudyData& s, const std::vector<TErgoEvent>& events, ISamplerBlocks* sampler,
            DWORD& lastRFrame, DWORD lastAnalysedFrame)
        : m_w(writer), m_db(*writer.m_pDatabase), m_s(s), m_events(events), m_sampler(sampler),
          m_lastRFrame(lastRFrame), m_n(static_cast<int>(events.size())), m_stored(s.m_bStoredStudy != 0),
          m_lastR(lastRFrame), m_newStudy(writer.m_bNewStudy), m_studyIdBefore(s.m_nStudyId),
          m_patientBefore(s.m_nPatientId),
          m_markBefore(s.m_strStudyMark), m_versionBefore(s.m_strRowVersion), m_base(s.m_nBaseFileNumber)
    {
        m_stretches = PlanStageStretches(events, s.m_FirstFrames, m_stored, s.m_nSaveFormat, s.m_nTimeSaved, m_lastR,
                                         lastAnalysedFrame);
        m_firstFrames = HeldStarts(events, s.m_FirstFrames, m_stored, s.m_nSaveFormat);
        m_rowsDigest = RowsDigest(s, events, m_stretches);
    }

    // TRUE when the save was kept; otherwise the writer says why, and the record is as it was.
    BOOL Run(bool forceRows)
    {
        using zave::database::SaveStep;
        bool committed = false;  // the save's outcome: its text only says why it failed
        try {
            // 0. A server back from a copy of an older version lacks what the save writes.
            m_db.EnsureCurrentSchema();
            DecideRows(forceRows);
            // Another workstation's save or store since this study was read is asked about before any
            // file is written, never written over; the save's own writes check again.
            if (std::optional<CStudySaveConflict> conflict = m_w.FindConflict(m_s, m_writesRows))
                throw std::move(*conflict);
            // 1. The signal, under new numbers, whole on the disk before any row names it.
            NewSignalFiles files(m_db);
            WriteSignalFiles(files);
            files.Sync();
            SaveStep();
            // 2. The rows, in one transaction, and what the study keeps beside them.
            CZaveDatabase::Transaction transaction(m_db);
            WriteRows();
            WriteSide();
            SaveStep();
            files.CheckStillThere();
            Commit(transaction, files);
            committed = true;
            files.Keep();
            SaveStep();
        } catch (const CStudySaveConflict& e) {
            m_w.m_conflict = e;
        } catch (const SaveFailure& e) {
            m_w.m_strSaveError = e.text;
        } catch (const CDBException& e) {
            m_w.m_strSaveError = Refused(e.m_strError).text;
        } catch (const std::exception& e) {
            m_w.m_strSaveError = QString::fromLocal8Bit(e.what());
        }
        if (!committed) {
            Undo();
            return FALSE;
        }
        Keep();
        SaveStep();
        return TRUE;
    }

    bool rowsNeeded = false;

private:
    // A stored study whose rows are as it read or last saved them keeps them, and its files,
    // while its row still holds it.
    void DecideRows(bool forceRows)
    {
        m_writesRows = forceRows || m_s.m_nStudyId <= 0 || m_s.m_strRowsDigest.isEmpty() ||
                       m_rowsDigest != m_s.m_strRowsDigest;
        if (m_writesRows)
            return;
        // Unchanged rows are still written where the row no longer holds the study (stored anew),
        // holds an older version of our own (the database was put back from a copy), or another
        // workstation's stored after such a put-back lost ours: the write meets it and asks the user.
        using Standing = CEstudios::RowStanding;
        const Standing standing = m_w.StandOfRow(m_s).standing;
        m_writesRows = standing == Standing::Gone || standing == Standing::Deleted || standing == Standing::WentBack ||
                       standing == Standing::LostToOther;
        m_w.m_bRowsRestored = standing == Standing::WentBack;
        m_w.m_bRowsLost = standing == Standing::LostToOther;
    }

    // Another workstation's save into the same folder may take a number this one chose before
    // it made that file: this one then writes its files again under numbers after it.
    void WriteSignalFiles(NewSignalFiles& files)
    {
        const QString dataDir = ReadDataDirSetting();
        for (int from = std::max(m_s.m_nBaseFileNumber, ReadBaseFileNumber()); m_writesRows;) {
            m_base = FreeFileNumbers(m_db, dataDir, from, m_n);
            // Recorded as given before any file takes them: another workstation's search then
            // starts after them, and so does every later one, whatever a copy put back names.
            if (m_n > 0) {
                const QString unrecorded = RecordNumbersGiven(ReadSignalPlace().folder, m_base + m_n - 1);
                if (!unrecorded.isEmpty())
                    throw SaveFailure{unrecorded};
            }
            try {
                for (int i = 0; i < m_n; ++i) {
                    TStageData d = StageOf(m_events[static_cast<std::size_t>(i)], m_stored);
                    const TStageStretch& stretch = m_stretches[static_cast<std::size_t>(i)];
                    d.m_nFirstFrame = stretch.first;
                    d.m_nEndFrame = stretch.end;
                    d.m_nFrames = stretch.end - stretch.first;
                    d.m_nLength = d.m_nFrames * kFrameBytes;
                    m_checks.push_back(files.Write(d, dataDir, m_base + i, m_sampler));
                    m_stages.push_back(std::move(d));
                }
                return;
            } catch (const FileNumberTaken& taken) {
                zave::log::Info("the signal file number " + std::to_string(taken.number) +
                                " was taken by another save meanwhile; the files are written under later numbers");
                files.RemoveAll();
                m_stages.clear();
                m_checks.clear();
                from = taken.number + 1;
            }
        }
    }

    // A statement refused because the database file went meanwhile is told as that; one refused as
    // the server line went down, as a lost connection, with the server's words in the log.
    SaveFailure Refused(const QString& reason)
    {
        if (m_db.ConnectionLost()) {
            // A line that could not be opened again says so already, with why.
            if (reason.startsWith(dbtext::Text(dbtext::kConnectionNotReopened, QString())))
                return SaveFailure{reason};
            zave::log::Warning("database: the connection to the server was lost in a save: " + reason.toStdString());
            return SaveFailure{dbtext::Text(dbtext::kConnectionLost)};
        }
        QString gone;
        return SaveFailure{m_db.IsSameDatabaseFile(&gone) ? reason : gone};
    }

    // The study's row, or only holding it; then its stage and file rows.
    void WriteRows()
    {
        // Without its own row the study is not stored: its stages are never written under a
        // study that does not exist, nor queued for one.
        QString saveMark;
        if (m_writesRows) {
            try {
                saveMark = m_w.WriteOwnStudyRow(m_s);
            } catch (CStudySaveConflict& conflict) {
                // What else the save would write over is asked about in the same question (a
                // study stored in another row comes with that row's already).
                if (conflict.storedAs == 0 && !conflict.deleted)
                    conflict.kinds = FindSideConflicts(m_db, m_s, m_s.m_nStudyId);
                throw;
            } catch (const CDBException& e) {
                throw Refused(dbtext::Text(dbtext::kStudyRowRefused, e.m_strError));
            }
            if (m_s.m_nStudyId <= 0)
                throw SaveFailure{dbtext::Text(dbtext::kStudyWithoutRow)};
            // A recording stored from here ends where its last stretch ends; a study read from
            // the database keeps the end it was stored with.
            if (!m_stored)
                m_s.m_nTestEnd = static_cast<int>(std::min<DWORD>(m_lastR, INT_MAX));
            if (m_s.m_nTestEnd > 0)
                m_db.Execute(QStringLiteral("SetStudyTestEnd"), {m_s.m_nTestEnd, m_s.m_nStudyId});
            // The row names the patient by the person's current number, and so must its digest.
            if (m_s.m_nPatientId != m_patientBefore)
                m_rowsDigest = RowsDigest(m_s, m_events, m_stretches);
            if (m_w.m_nNoLongerOurs > 0 && m_w.m_onStoredAnew)
                m_w.m_onStoredAnew(m_w.m_nNoLongerOurs, m_markBefore, m_s.m_nStudyId, m_s.m_strStudyMark);
        } else {
            // The rows stay as they are; the row is held to the commit, so that no save of the
            // study comes between the check of the kinds below and their write.
            bool held = false;
            try {
                held = HoldOwnStudyRow(m_db, m_s.m_nStudyId, m_s.m_strStudyMark, m_s.m_KnownVersions);
            } catch (const CDBException& e) {
                throw Refused(dbtext::Text(dbtext::kStudyRowRefused, e.m_strError));
            }
            if (!held) {
                rowsNeeded = true;
                throw SaveFailure{QString()};
            }
        }
        zave::database::SaveStep();
        if (!m_writesRows)
            return;
        WriteStageRows();
        // The version this save leaves: its save mark with the files its rows now name.
        if (!saveMark.isEmpty())
            m_s.m_strRowVersion = StudyRowVersion(m_db, m_s.m_nStudyId, saveMark);
    }

    // Event i updates the i-th stage row and its file row. Rows past this save's events (an earlier
    // save of more, or another workstation's the user agreed to replace) go: the study is this save's
    // rows only, and their files are replaced as the others are once the save is kept.
    void WriteStageRows()
    {
        const StoredRows storedRows = ReadStoredRows(m_db, m_s.m_nStudyId);
        for (int i = 0; i < m_n; ++i) {
            TStageData& d = m_stages[static_cast<std::size_t>(i)];
            d.m_nStudyId = m_s.m_nStudyId;
            const std::size_t at = static_cast<std::size_t>(i);
            const bool newRow = at >= storedRows.stageKeys.size();
            // Every row is stored now or the save fails: a refusal (a constraint, a text longer
            // than its column, a trigger) would be refused again at every start.
            int key = -1;
            try {
                key = m_w.StoreStageRow(d, newRow, newRow ? -1 : storedRows.stageKeys[at]);
            } catch (const CDBException& e) {
                throw Refused(dbtext::Text(dbtext::kStageRowRefused, i + 1, d.m_strDescription, e.m_strError));
            }
            const QString name = SignalFileName(m_base + i);
            try {
                if (at < storedRows.fileNames.size())
                    m_w.ReplaceFileRow(d.m_nStudyId, storedRows.fileNames[at], name, m_checks[at], m_replaced);
                else
                    m_db.Execute(QStringLiteral("RecordCheckedSignalFile"),
                                 {d.m_nStudyId, name, key, static_cast<int>(m_checks[at].length),
                                  static_cast<int>(m_checks[at].crc)});
            } catch (const CDBException& e) {
                throw Refused(dbtext::Text(dbtext::kSignalRowRefused, name, e.m_strError));
            }
            zave::database::SaveStep();
        }
        for (std::size_t at = static_cast<std::size_t>(m_n); at < storedRows.fileNames.size(); ++at) {
            try {
                m_db.Execute(QStringLiteral("DeleteSignalFileRow"), {m_s.m_nStudyId, storedRows.fileNames[at]});
            } catch (const CDBException& e) {
                throw Refused(dbtext::Text(dbtext::kSignalRowRefused, storedRows.fileNames[at], e.m_strError));
            }
            m_replaced.push_back(storedRows.fileNames[at]);
        }
        for (std::size_t at = static_cast<std::size_t>(m_n); at < storedRows.stageKeys.size(); ++at) {
            try {
                m_db.Execute(QStringLiteral("DeleteStageRow"), {storedRows.stageKeys[at]});
            } catch (const CDBException& e) {
                throw Refused(dbtext::Text(dbtext::kStageRowRefused, static_cast<int>(at) + 1, QString(), e.m_strError));
            }
        }
    }

    // What the study keeps beside its rows, with them: the kinds changed here (all of them for a
    // study stored anew), each over a version the study knows.
    void WriteSide()
    {
        try {
            m_side = PlanSideKinds(m_db, m_s, m_s.m_nStudyId, m_studyIdBefore <= 0 || m_w.m_nNoLongerOurs > 0);
            if (!m_side.conflicts.empty())
                throw CStudySaveConflict{std::nullopt, m_side.conflicts};
            // A refusal fails the save: its kinds are written as one.
            CZaveDatabase::StatementGroup group(m_db);
            for (const auto& [kind, digests] : m_side.write) {
                const auto read = m_side.read.find(kind);
                const SideFiles& files = read != m_side.read.end() ? read->second : m_s.m_Side.at(kind);
                const TSideStored& kept = m_side.kept[kind] = WriteStudySideKind(
                    m_db, m_s.m_nStudyId, m_s.m_strStudyMark, kind, files, &digests, m_side.how[kind]);
                TSideVersions& known = m_side.known[kind];
                if (m_side.overTheirs.count(kind))
                    known.MadeFrom(kept.version,
                                   ReadStudySideHistory(m_db, m_s.m_nStudyId, m_s.m_strStudyMark, kind, kept.version));
                else if (kept.version != known.made)
                    known.Wrote(kept.version);
                known.unshared = 0;
            }
        } catch (const CDBException& e) {
            throw Refused(dbtext::Text(dbtext::kSideDataRefused, e.m_strError));
        }
    }

    // A commit whose answer was lost: the rows may be stored, so every file they may name stays,
    // and so does every file they may have replaced, until the next save finds out.
    void Commit(CZaveDatabase::Transaction& transaction, NewSignalFiles& files)
    {
        try {
            transaction.Commit();
        } catch (const CCommitNotKnown& e) {
            files.Keep();
            TUnresolvedSave unresolved;
            unresolved.transaction = e.m_transaction;
            unresolved.study = m_s;
            unresolved.study.m_Side.clear();
            unresolved.study.m_SideChanged.clear();
            unresolved.study.m_KnownVersions.insert(m_s.m_strRowVersion);
            unresolved.study.m_strRowsDigest = m_rowsDigest;
            unresolved.version = m_s.m_strRowVersion;
            unresolved.study.m_nBaseFileNumber = m_base;
            if (m_writesRows)
                unresolved.study.m_FirstFrames = m_firstFrames;
            unresolved.events = m_n;
            for (int i = 0; m_writesRows && i < m_n; ++i)
                unresolved.newFiles.push_back(SignalFileName(m_base + i));
            unresolved.replaced = m_replaced;
            unresolved.noLongerOurs = m_w.m_nNoLongerOurs;
            unresolved.oldMark = m_markBefore;
            unresolved.otherStudyInRow = m_w.m_bOtherStudyInRow;
            unresolved.patientStoredAgainFrom = m_w.m_nPatientStoredAgainFrom;
            m_w.m_unresolvedSave = std::move(unresolved);
            throw SaveFailure{dbtext::Text(dbtext::kSaveOutcomeNotKnown, e.m_strError) + QStringLiteral("\n\n") +
                              dbtext::Text(dbtext::kNotKnownKept)};
        }
    }

    // Nothing of the attempt stays. Where it met another workstation's doing, the save goes on once
    // the user answered, and says then what it wrote.
    void Undo()
    {
        if (m_w.m_conflict && m_w.m_conflict->deleted) {
            zave::log::Info("study " + std::to_string(m_studyIdBefore) +
                            " was deleted on purpose: the save writes it only where the user agrees to store it again");
        } else if (m_w.m_conflict && m_w.m_conflict->storedAs > 0) {
            zave::log::Info("study " + std::to_string(m_studyIdBefore) + " is stored as study " +
                            std::to_string(m_w.m_conflict->storedAs) + ": the save writes it there");
        } else if (m_w.m_conflict) {
            zave::log::Info("study " + std::to_string(m_s.m_nStudyId) +
                            " was changed elsewhere since it was read here: the save writes once the two are merged");
        } else if (rowsNeeded) {
            zave::log::Info("the row of study " + std::to_string(m_s.m_nStudyId) +
                            " no longer holds it: the study is saved again, rows and all");
        } else {
            // Without the language library the texts are empty: the failure still says something.
            if (m_w.m_strSaveError.isEmpty())
                m_w.m_strSaveError = QStringLiteral("The study's signal files or rows could not be written");
            zave::log::Error((m_w.m_unresolvedSave ? "whether the study was saved is not known yet: "
                                                   : "the study was not saved: ") +
                             m_w.m_strSaveError.toStdString());
        }
        m_s.m_nStudyId = m_studyIdBefore;
        m_s.m_nPatientId = m_patientBefore;
        m_w.m_nPatientStoredAgainFrom = 0;
        m_s.m_strStudyMark = m_markBefore;
        m_s.m_strRowVersion = m_versionBefore;
        m_w.m_bNewStudy = m_newStudy;
        m_w.m_nNoLongerOurs = 0;
        m_w.m_bOtherStudyInRow = false;
    }

    // 3. The save is kept: the files it replaced stay for a day, the next save numbers after it,
    // and the record holds what the database keeps now.
    void Keep()
    {
        if (m_writesRows) {
            m_w.KeepCommittedSave(m_replaced, m_base + m_n);
            m_s.m_nBaseFileNumber = m_base;
            m_s.m_FirstFrames = m_firstFrames;
            m_s.m_KnownVersions.insert(m_s.m_strRowVersion);
            // Another workstation's version the user agreed to replace came before this one: a
            // database that holds it again was put back, as with any version this study wrote over.
            if (!m_s.m_strReplaceVersion.isEmpty())
                m_s.m_KnownVersions.insert(m_s.m_strReplaceVersion);
        }
        m_s.m_strReplaceVersion.clear();
        m_s.m_bStoreDeletedAgain = false;
        m_s.m_strRowsDigest = m_rowsDigest;
        m_w.m_sideKept = m_side.kept;
        for (const auto& [kind, digests] : m_side.write)
            m_w.m_sideWritten.insert(kind);
        // What it read of the copies it left unread before is the study's as the rest is.
        for (auto& [kind, files] : m_side.read) {
            m_s.m_Side[kind] = std::move(files);
            m_s.m_SideUnread.erase(kind);
        }
        for (const auto& [kind, known] : m_side.known)
            m_s.m_SideVersions[kind] = known;
        m_s.m_SideReplace.clear();
        m_w.m_bRowsWritten = m_writesRows;
        m_w.m_sideRestored = m_side.restored;
        m_lastRFrame = m_lastR;
        std::string parts;
        for (StudySideKind kind : m_w.m_sideWritten)
            parts += (parts.empty() ? "; written beside them: " : ", ") + StudySideKindName(kind).toStdString();
        zave::log::Info("study " + std::to_string(m_s.m_nStudyId) + " is saved: " +
                        (m_writesRows ? "its row, its " + std::to_string(m_n) + " stage rows and their signal files written"
                                      : "its rows were as stored and were not written") +
                        parts);
    }

    CEstudios& m_w;
    CZaveDatabase& m_db;
    TStudyData& m_s;
    const std::vector<TErgoEvent>& m_events;
    ISamplerBlocks* m_sampler;
    DWORD& m_lastRFrame;
    const int m_n;
    const bool m_stored;
    DWORD m_lastR;
    std::vector<TStageStretch> m_stretches;
    std::vector<int> m_firstFrames;
    QString m_rowsDigest;
    // The record and the writer as they were, for a save that is not kept.
    const BOOL m_newStudy;
    const int m_studyIdBefore;
    const int m_patientBefore;
    const QString m_markBefore;
    const QString m_versionBefore;
    int m_base;
    bool m_writesRows = true;
    std::vector<TStageData> m_stages;
    std::vector<signal_file::Check> m_checks;
    std::vector<QString> m_replaced;  // files of the stored study that committed rows no longer name
    SidePlan m_side;
};

BOOL CEstudios::SaveOnce(TStudyData& s, const std::vector<TErgoEvent>& events, ISamplerBlocks* sampler,
                         DWORD& lastRFrame, DWORD lastAnalysedFrame, bool forceRows, bool& rowsNeeded)
{
    m_strSaveError.clear();
    m_unresolvedSave.reset();
    m_conflict.reset();
    m_nNoLongerOurs = 0;
    m_bOtherStudyInRow = false;
    m_nPatientStoredAgainFrom = 0;
    m_bRowsWritten = false;
    m_bRowsRestored = false;
    m_bRowsLost = false;
    m_sideKept.clear();
    m_sideWritten.clear();
    m_sideRestored.clear();
    SaveRun run(*this, s, events, sampler, lastRFrame, lastAnalysedFrame);
    const BOOL kept = run.Run(forceRows);
    rowsNeeded = run.rowsNeeded;
    return kept;
}

CommitOutcome CEstudios::ResolveSave(const TUnresolvedSave& save)
{
    m_strSaveError.clear();
    const CommitOutcome outcome = m_pDatabase->ResolveCommit(save.transaction);
    switch (outcome) {
    case CommitOutcome::Committed: {
        zave::log::Info("the save of study " + std::to_string(save.study.m_nStudyId) +
                        " whose answer was lost is stored");
        KeepCommittedSave(save.replaced, save.study.m_nBaseFileNumber + save.events);
        break;
    }
    case CommitOutcome::NotCommitted:
        zave::log::Info("the save whose answer was lost was not stored; its signal files go");
        CDB_DataEstudios(m_pDatabase).RemoveSignalFiles(save.newFiles, {});
        break;
    case CommitOutcome::NotKnown:
        m_strSaveError = dbtext::Text(dbtext::kSaveStillNotKnown, m_pDatabase->LastError()) + QStringLiteral("\n\n") +
                         dbtext::Text(dbtext::kNotKnownKept);
        break;
    }
    return outcome;
}

void CEstudios::ReplaceFileRow(int studyId, const QString& oldName, const QString& newName,
                               const signal_file::Check& check, std::vector<QString>& replaced)
{
    const QString statement = QStringLiteral("ReplaceSignalFile");
    const QVariantList values = {studyId, oldName, newName, static_cast<int>(check.length),
                                 static_cast<int>(check.crc)};
    m_pDatabase->Execute(statement, values);
    replaced.push_back(oldName);
}

void CEstudios::KeepCommittedSave(const std::vector<QString>& replaced, int nextFileNumber)
{
    // A database copy taken before this save still names the files it replaced, and a data-folder
    // copy taken after it must hold them: they stay a day, and the start then sets them aside.
    KeepReplacedSignalFiles(replaced, [] { zave::database::SaveStep(); });
    if (ReadBaseFileNumber() < nextFileNumber)
        WriteLastFileName(nextFileNumber);
}
