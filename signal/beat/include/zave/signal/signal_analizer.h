#pragma once
// CSignalAnalizer: measures every detected beat in the background. The document queues the R
// position of each beat as the detector finds it; a worker thread takes the positions three at
// a time and lets the beat-points searcher measure the middle beat; the records pile up in a
// list that is saved to and read from the study's measurements file.
//
// Threads: OnSample runs on the sampler's worker thread; the analysis worker takes queued
// positions and appends records; everything else (Start, Stop, Reset, the file operations and
// the readers of the list) runs on the main thread. One lock guards the R queue and the beat
// list, and it is never held while the searcher reads the sampler or while a file is written.

#include "zave/signal/beat_analysis_document.h"
#include "zave/signal/beat_points.h"
#include "zave/signal/beat_points_searcher.h"
#include "zave/signal/data_analizer.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

class CSignalAnalizer : public CDataAnalizer {
public:
    // The text shown when the measurements file cannot be written.
    static constexpr const char* kSaveFailedText = "Unable to open signal file";

    explicit CSignalAnalizer(BeatAnalysisDocument& document);
    // Stops the worker and deletes every record.
    ~CSignalAnalizer() override;

    CSignalAnalizer(const CSignalAnalizer&) = delete;
    CSignalAnalizer& operator=(const CSignalAnalizer&) = delete;

    // Queues the frame index of an R wave.
    void OnSample(UINT frame) override;
    // Stops the worker, deletes every record and empties the R queue.
    void Reset() override;

    // The input channel of the lead the document follows; the search itself reads all leads.
    void SetChannel(int channel) { m_Channel.store(channel); }

    // Starts the worker unless it runs.
    void Start();
    // Asks the worker to end and waits, checking every 20 ms, until it has: a search in
    // progress finishes and its record is in the list before Stop returns. The queue and the
    // list stay, so a later Start goes on with the queued positions. The main thread may wait
    // here because the worker never waits for it: the worker takes only this analyser's lock,
    // the document's guard in GetSampler and, inside the sampler, its store lock. So the
    // caller must not hold the document's sampler guard while it calls Stop, Reset or
    // LoadMeasurements.
    void Stop();

    // Writes the list to the study's measurements file; on failure shows kSaveFailedText and
    // returns FALSE.
    BOOL SaveMeasurements(int studyId);
    // The study's measurements file, in the folder of the setting `Measurements`.
    static std::filesystem::path MeasurementsFile(int studyId);
    // Resets, then reads the study's measurements file into the list; FALSE (and an empty
    // list) when the file cannot be opened or cannot hold the records it names.
    BOOL LoadMeasurements(int studyId);
    // The same from the file's bytes (the copy the database keeps); FALSE with `error` when they
    // cannot hold the records they name.
    BOOL LoadMeasurementsFrom(std::string bytes, std::string* error = nullptr);
    // The measurements file's bytes for the list as it is now.
    std::string EncodedMeasurements() const;

    // The list itself, for reading while holding GetLock().
    const quenvar::beatPoints::CBeatPointsList& GetBeatPointsList() const { return m_Beats; }
    std::mutex& GetLock() const { return m_Lock; }

    // The measured beat at a frame position: at the first record whose R lies after the
    // position, that record, or the one before it when the position is nearer that record's
    // previous R than its R (null when there is none before); null when no R lies after the
    // position. The record stays valid until the next Reset or LoadMeasurements.
    quenvar::beatPoints::CBeatPoints* FindBeatPoints(DWORD position);

private:
    void Run();

    std::atomic<int> m_Channel{0};  // set on the sampler's worker, read on the analyser's
    quenvar::beatPoints::CBeatPointsList m_Beats;
    std::deque<DWORD> m_Queue;
    quenvar::beatPoints::CBeatPointsSearcher m_Searcher;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_StopRequest{false};
    BeatAnalysisDocument& m_Document;
    mutable std::mutex m_Lock;  // the R queue and the beat list

    // Start and Stop come from the main thread; this keeps the thread object whole should they
    // ever meet. Never held together with m_Lock.
    std::mutex m_ThreadLock;
    std::thread m_Worker;
};
