// Saving a study: the stretch each exercise event keeps, and the writer's walk over the events
// that stores the study row, the stage rows and the signal files as one whole.

#include "database/database_settings.h"
#include "database/pending_sql.h"
#include "database/signal_files.h"
#include "database/study_records.h"

#include "zave/exercise/ergo_event_table.h"

#include <zave/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct SaveFailure {
    QString text;
};

// Flushes a file (or a folder) to the disk; false when it cannot.
bool SyncPath(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The signal files one save writes. The files of an earlier save that this one replaces are
// moved aside first and put back when the save is not kept, so a failed save never leaves a
// stored study's rows naming signal it did not have.
class SignalFilesOfSave {
public:
    SignalFilesOfSave(const QString& dataDir, int firstNumber, int count)
    {
        for (int i = 0; i < count; ++i) {
            File file;
            file.path = SignalFilePath(dataDir, SignalFileName(firstNumber + i));
            file.aside = file.path;
            file.aside += ".previous";
            std::error_code ec;
            // A copy left aside by a save that never finished is the stored signal: that
            // save's transaction never committed.
            if (fs::exists(file.aside, ec))
                fs::rename(file.aside, file.path, ec);
            if (fs::exists(file.path, ec)) {
                fs::rename(file.path, file.aside, ec);
                if (ec) {
                    PutBack();  // the destructor of an object never made does not run
                    throw SaveFailure{QStringLiteral("The signal file %1 cannot be replaced: %2")
                                          .arg(QString::fromStdString(file.path.string()),
                                               QString::fromStdString(ec.message()))};
                }
                file.movedAside = true;
            }
            m_files.push_back(std::move(file));
        }
    }
    SignalFilesOfSave(const SignalFilesOfSave&) = delete;
    SignalFilesOfSave& operator=(const SignalFilesOfSave&) = delete;
    ~SignalFilesOfSave()
    {
        if (!m_kept)
            PutBack();
    }

    // Fails unless file i holds its length word and every frame of its stretch.
    void CheckComplete(int i, int frames) const
    {
        const fs::path& path = m_files.at(static_cast<std::size_t>(i)).path;
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        const std::uintmax_t wanted = 4 + std::uintmax_t(frames) * signal_file::kCompactFrameBytes;
        if (ec || size != wanted)
            throw SaveFailure{QStringLiteral("The signal file %1 could not be written")
                                  .arg(QString::fromStdString(path.string()))};
    }
    // Every file, and the folder that names them, on the disk.
    void Sync() const
    {
        for (const File& file : m_files)
            if (!SyncPath(file.path))
                throw SaveFailure{QStringLiteral("The signal file %1 could not be written to the disk")
                                      .arg(QString::fromStdString(file.path.string()))};
        if (!m_files.empty())
            SyncPath(m_files.front().path.parent_path());
    }
    // The save is kept: the replaced files go.
    void Keep()
    {
        m_kept = true;
        for (const File& file : m_files) {
            std::error_code ec;
            if (file.movedAside)
                fs::remove(file.aside, ec);
        }
    }

private:
    struct File {
        fs::path path;
        fs::path aside;
        bool movedAside = false;
    };

    void PutBack()
    {
        for (const File& file : m_files) {
            std::error_code ec;
            fs::remove(file.path, ec);
            if (file.movedAside) {
                fs::rename(file.aside, file.path, ec);
                if (ec)
                    zave::log::Error("the signal file " + file.aside.string() + " could not be put back: " +
                                     ec.message());
            }
        }
    }

    std::vector<File> m_files;
    bool m_kept = false;
};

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

}  // namespace

std::vector<TStageStretch> PlanStageStretches(const std::vector<TErgoEvent>& events,
                                              const std::vector<int>& firstFrames, bool storedStudy,
                                              int saveFormat, int secondsKept, DWORD& lastRFrame,
                                              DWORD lastAnalysedFrame, BOOL scanning)
{
    const std::size_t n = events.size();
    std::vector<int> t(n, 0);
    const bool ownTable = storedStudy && saveFormat != 0;
    for (std::size_t i = 1; i < n; ++i)
        t[i] = ownTable && i < firstFrames.size() ? firstFrames[i] : events[i].time;

    std::vector<TStageStretch> stretches(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (events[i].stage < 0)
            continue;  // a comment keeps no signal
        int end = 0;
        if (i + 1 == n) {
            if (static_cast<std::int64_t>(lastRFrame) < events[i].time)
                lastRFrame = lastAnalysedFrame;
            end = lastRFrame != 0 && !scanning ? static_cast<int>(lastRFrame) : t[i];
        } else {
            std::size_t next = i + 1;
            while (events[next].stage == -1 && next + 1 != n)
                ++next;
            end = t[next];
        }
        int first = saveFormat == 0 ? t[i] : end - secondsKept * 1000;
        if (first < t[i])
            first = t[i];
        if (end < first)
            end = first;  // events out of order keep nothing rather than a negative length
        stretches[i] = {first, end};
    }
    return stretches;
}

BOOL CEstudios::SaveStudy(TStudyData& s, const std::vector<TErgoEvent>& events, ISamplerBlocks* sampler,
                          WORD lastSavedFileNumber, DWORD& lastRFrame, DWORD lastAnalysedFrame, BOOL scanning)
{
    m_strSaveError.clear();
    const int n = static_cast<int>(events.size());
    const bool stored = s.m_bStoredStudy != 0;
    DWORD lastR = lastRFrame;
    const std::vector<TStageStretch> stretches = PlanStageStretches(
        events, s.m_FirstFrames, stored, s.m_nSaveFormat, s.m_nTimeSaved, lastR, lastAnalysedFrame, scanning);
    std::vector<int> firstFrames(static_cast<std::size_t>(n), 0);
    for (int i = 1; i < n; ++i)
        firstFrames[static_cast<std::size_t>(i)] =
            stored && s.m_nSaveFormat != 0 && i < static_cast<int>(s.m_FirstFrames.size())
                ? s.m_FirstFrames[static_cast<std::size_t>(i)]
                : events[static_cast<std::size_t>(i)].time;

    const BOOL newStudy = m_bNewStudy;
    const int studyIdBefore = s.m_nStudyId;
    try {
        SignalFilesOfSave files(ReadDataDirSetting(), s.m_nBaseFileNumber, n);
        CZaveDatabase::Transaction transaction(*m_pDatabase);
        const int p = InsertOrUpdateStudyRow(s, s.m_nStudyId) ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            TStageData d = StageOf(events[static_cast<std::size_t>(i)], stored);
            const TStageStretch& stretch = stretches[static_cast<std::size_t>(i)];
            d.m_nFirstFrame = stretch.first;
            d.m_nEndFrame = stretch.end;
            d.m_nFrames = stretch.end - stretch.first;
            d.m_nLength = d.m_nFrames * kFrameBytes;
            d.m_nStudyId = s.m_nStudyId;
            SaveStageRow(d, p, s.m_nBaseFileNumber + i, lastSavedFileNumber, sampler);
            files.CheckComplete(i, d.m_nFrames);
        }
        if (p == 1)
            AppendPendingSql(*m_pDatabase, PendingRecord::Marker(PendingMarker::StudyEnd));
        files.Sync();
        transaction.Commit();
        files.Keep();
    } catch (const SaveFailure& e) {
        m_strSaveError = e.text;
    } catch (const CDBException& e) {
        m_strSaveError = e.m_strError;
    } catch (const std::exception& e) {
        m_strSaveError = QString::fromLocal8Bit(e.what());
    }
    if (!m_strSaveError.isEmpty()) {
        zave::log::Error("the study was not saved: " + m_strSaveError.toStdString());
        // Nothing of the save stays: the record and the writer are as they were.
        s.m_nStudyId = studyIdBefore;
        m_bNewStudy = newStudy;
        return FALSE;
    }
    s.m_FirstFrames = firstFrames;
    lastRFrame = lastR;
    if (!stored)
        WriteLastFileName(s.m_nBaseFileNumber + n);
    return TRUE;
}
