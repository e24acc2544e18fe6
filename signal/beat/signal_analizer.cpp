/*
 * Runs the beat analyser: OnSample and Run share the R queue, Run and the main-thread functions
 * share the list, and m_Lock guards both. Start sets the flags before it launches Run, and Run
 * clears m_Running only after its last record is in the list, so Stop can wait on that flag alone.
 * Reset and both loads stop the worker before they touch the list. Saving encodes under the lock
 * and writes outside it, and FindBeatPoints picks the nearer of two neighbouring records.
 */
#include "zave/signal/signal_analizer.h"

#include "zave/signal/measurements_file.h"
#include "zave/log.h"
#include "zave/registry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

using quenvar::beatPoints::CBeatPoints;
using quenvar::beatPoints::CBeatPointsList;

namespace {

// With fewer than three positions queued the worker naps this long, so a new R may wait up to 100
// ms before its search.
constexpr auto kIdleSleep = std::chrono::milliseconds(100);
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// The folder of the measurements files from the settings; empty when it is not set.
std::string MeasurementsFolder()
{
    std::string folder;
    CRegKey key;
    // Without the key or the value the folder stays empty, and the file name is the study id
    // alone.
    if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ) == ERROR_SUCCESS) {
        char buffer[260];
        ULONG size = sizeof buffer;
        if (key.QueryStringValue("Measurements", buffer, &size) == ERROR_SUCCESS)
            folder = buffer;
    }
    return folder;
}

}  // namespace

// The searcher takes the parameter, because m_Document is declared after m_Searcher and is not yet
// set when the searcher is built.
CSignalAnalizer::CSignalAnalizer(BeatAnalysisDocument& document) : m_Searcher(document), m_Document(document) {}

CSignalAnalizer::~CSignalAnalizer()
{
    // The worker uses the queue, the list and the searcher, so it must end before those members
    // are destroyed.
    Stop();
}

void CSignalAnalizer::OnSample(UINT frame)
{
    std::lock_guard lock(m_Lock);
    m_Queue.push_back(frame);
}

void CSignalAnalizer::Reset()
{
    // Stopping first keeps a search in progress from appending its record after the list is
    // cleared.
    Stop();
    std::lock_guard lock(m_Lock);
    m_Beats.clear();
    m_Queue.clear();
}

void CSignalAnalizer::Start()
{
    std::lock_guard control(m_ThreadLock);
    if (m_Running.load())
        return;
    // Assigning to a std::thread that is still joinable would terminate the program, so a worker
    // that has ended is joined here.
    if (m_Worker.joinable())
        m_Worker.join();  // an earlier worker that has ended
    // Both flags are set here rather than by the worker, so a Stop right after Start always
    // finds the worker running and its request is never cleared behind its back.
    m_StopRequest.store(false);
    m_Running.store(true);
    try {
        m_Worker = std::thread(&CSignalAnalizer::Run, this);
    } catch (const std::system_error& e) {
        // Cleared again so that a later Stop does not wait for a worker that never started.
        m_Running.store(false);
        zave::log::Error(std::string("Beat analysis cannot start its worker: ") + e.what());
    }
}

void CSignalAnalizer::Stop()
{
    std::lock_guard control(m_ThreadLock);
    if (m_Running.load()) {
        m_StopRequest.store(true);
        // m_ThreadLock stays held while it waits, so a Start from another caller cannot launch a
        // second worker in between.
        while (m_Running.load())
            std::this_thread::sleep_for(kStopPoll);
    }
    // Also collects a worker that ended on its own before Stop was called.
    if (m_Worker.joinable())
        m_Worker.join();
}

void CSignalAnalizer::Run()
{
    // The request is checked only between beats, so a search that has begun always finishes.
    while (!m_StopRequest.load()) {
        DWORD triple[3];
        bool ready = false;
        {
            std::lock_guard lock(m_Lock);
            // The three are copied, not removed; only the first is popped after the search. A
            // queue of 2500, 3300, 4100, 4900 measures 3300, pops 2500, then measures 4100, so
            // each middle beat is measured once.
            if (m_Queue.size() >= 3) {
                std::copy_n(m_Queue.begin(), 3, triple);
                ready = true;
            }
        }
        if (!ready) {
            std::this_thread::sleep_for(kIdleSleep);
            continue;
        }
        std::unique_ptr<CBeatPoints> record;
        try {
            record = m_Searcher.Search(triple[1], triple[0], triple[2]);
        } catch (const std::exception& e) {
            zave::log::Error(std::string("Beat analysis could not measure a beat: ") + e.what());
        }
        if (record)
            m_Document.OnBeatMeasured(*record, m_Channel.load());
        std::lock_guard lock(m_Lock);
        if (record)
            m_Beats.push_back(std::move(record));
        if (!m_Queue.empty())
            m_Queue.pop_front();
    }
    // Cleared only after the last append, so when Stop sees false the record of the final search
    // is already in the list.
    m_Running.store(false);
}

std::filesystem::path CSignalAnalizer::MeasurementsFile(int studyId)
{
    return zave::scan::MeasurementsFilePath(MeasurementsFolder(), studyId);
}

BOOL CSignalAnalizer::SaveMeasurements(int studyId)
{
    std::string bytes;
    {
        std::lock_guard lock(m_Lock);
        bytes = zave::scan::EncodeMeasurements(m_Beats);
    }
    const std::filesystem::path file = MeasurementsFile(studyId);
    const zave::scan::MeasurementsWrite result = zave::scan::WriteMeasurementsFile(file, bytes);
    if (result == zave::scan::MeasurementsWrite::written)
        return TRUE;
    // A file that cannot be opened shows the message without a log entry; a partial write is
    // logged as well.
    if (result == zave::scan::MeasurementsWrite::writeFailed)
        zave::log::Error("The measurements file " + file.string() + " could not be written whole");
    m_Document.ShowMessage(kSaveFailedText);
    return FALSE;
}

BOOL CSignalAnalizer::LoadMeasurements(int studyId)
{
    // The reset happens even when the read fails, so the list ends up empty.
    Reset();
    const std::filesystem::path file = MeasurementsFile(studyId);
    CBeatPointsList loaded;
    std::string error;
    const zave::scan::MeasurementsRead result = zave::scan::ReadMeasurementsFile(file, loaded, &error);
    if (result == zave::scan::MeasurementsRead::damaged)
        zave::log::Warning("The measurements file " + file.string() + " is not read: " + error);
    if (result != zave::scan::MeasurementsRead::read)
        return FALSE;
    std::lock_guard lock(m_Lock);
    // The file is read without the lock, and the lock is taken only to swap in the result.
    m_Beats = std::move(loaded);
    return TRUE;
}

BOOL CSignalAnalizer::LoadMeasurementsFrom(std::string bytes, std::string* error)
{
    Reset();
    CBeatPointsList loaded;
    if (zave::scan::DecodeMeasurements(std::move(bytes), loaded, error) != zave::scan::MeasurementsRead::read)
        return FALSE;
    std::lock_guard lock(m_Lock);
    m_Beats = std::move(loaded);
    return TRUE;
}

std::string CSignalAnalizer::EncodedMeasurements() const
{
    std::lock_guard lock(m_Lock);
    return zave::scan::EncodeMeasurements(m_Beats);
}

CBeatPoints* CSignalAnalizer::FindBeatPoints(DWORD position)
{
    std::lock_guard lock(m_Lock);
    for (std::size_t i = 0; i < m_Beats.size(); ++i) {
        CBeatPoints& record = *m_Beats[i];
        if (!(position < record.GetR()))
            continue;
        // The absolute value is needed because the position may lie before the previous R: at 100
        // with a previous R of 400 the distance is 300.
        const std::int64_t toPrevious = std::llabs(std::int64_t(position) - std::int64_t(record.GetPrevR()));
        const std::int64_t toR = std::int64_t(record.GetR()) - std::int64_t(position);
        // With records at R 1000 and R 2000 (previous R 1000), position 1400 gives 400 against 600
        // and returns R 1000. Position 1500 ties at 500, and the tie goes to R 2000. Position 100
        // is nearer the first record's previous R, where no record exists, so the result is null.
        if (toPrevious < toR)
            return i > 0 ? m_Beats[i - 1].get() : nullptr;
        return &record;
    }
    // No record has an R after the position.
    return nullptr;
}
