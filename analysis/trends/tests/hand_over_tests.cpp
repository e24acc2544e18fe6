// The document's ComputeTendencies and the hand-over of the trends to the main thread.

#include "zave/analysis/tendencies_hand_over.h"

#include "zave/docview/main_thread.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zave::analysis;
using namespace quenvar::beatPoints;

// Beats at 1500, 2300 and 3100 ms with the R of lead 0 measured.
CBeatPointsList ThreeBeats()
{
    // The outer entries 700 and 3900 exist only to give the first and last beat their previous and
    // next R. Each RR span is 800, which yields the 75 expected below.
    CBeatPointsList beats;
    const DWORD r[] = {700, 1500, 2300, 3100, 3900};
    for (int i = 1; i <= 3; ++i) {
        auto beat = std::make_unique<CBeatPoints>(r[i], r[i - 1], r[i + 1]);
        beat->SetPoint(0, kIsoelectric, r[i] - 60, 1024);
        // The R words differ per beat (501 to 503 above the reference), so the handed-over R
        // amplitude trend reflects the list.
        beat->SetPoint(0, kR, r[i], SHORT(1024 + 500 + i));
        beats.push_back(std::move(beat));
    }
    return beats;
}

// The frame's side: records each call and the thread it came on.
class RecordingHost : public TendenciesHost {
public:
    void ShowTendenciesLayout() override { Record("layout"); }
    // Keeps the last trends handed over, so a test can inspect them after the calls are done.
    void SetTendencies(std::shared_ptr<const CErgoTendencies> t) override
    {
        tendencies = std::move(t);
        Record("tendencies");
    }
    void SetElapsedTimePane(DWORD position) override { Record("position " + std::to_string(position)); }

    std::vector<std::string> calls;
    std::vector<bool> onMainThread;
    std::shared_ptr<const CErgoTendencies> tendencies;

private:
    // Each call is logged with whether it ran on the main thread; the cross-thread test compares
    // both vectors.
    void Record(std::string call)
    {
        calls.push_back(std::move(call));
        onMainThread.push_back(zave::docview::IsMainThread());
    }
};

class FakeDocument : public TendenciesDocument {
public:
    bool IsStoredStudy() override { return stored; }
    void SetRecordingLength(DWORD frames) override { recordingLength = frames; }
    // A fixed position explains the "position 2600" entry that every host log ends with.
    DWORD GetCurrentPosition() override { return 2600; }

    bool stored = false;
    // Stays empty unless SetRecordingLength is called, which lets the tests tell a live study from
    // a stored one.
    std::optional<DWORD> recordingLength;
};

TEST(ComputeTendencies, ShowsTheLayoutThenHandsOverTheTrendsOfTheListAndThePosition)
{
    const CBeatPointsList beats = ThreeBeats();
    std::mutex lock;
    FakeDocument document;
    RecordingHost host;
    // The plain host is called directly on this thread, so all three calls have been recorded by
    // the time this returns.
    ComputeTendencies(beats, lock, document, host);

    EXPECT_EQ(host.calls, (std::vector<std::string>{"layout", "tendencies", "position 2600"}));
    ASSERT_NE(host.tendencies, nullptr);
    CErgoTendencies expected;
    // A separate Compute over the same list must match what the host received.
    expected.Compute(beats);
    EXPECT_EQ(host.tendencies->m_Seconds, 3);
    EXPECT_EQ(host.tendencies->m_HeartRateList, expected.m_HeartRateList);
    EXPECT_EQ(host.tendencies->m_HeartRateList, (std::vector<int>{75, 75, 75}));
    EXPECT_EQ(host.tendencies->m_Parameters[CErgoTendencies::kRAmplitude],
              expected.m_Parameters[CErgoTendencies::kRAmplitude]);
    // A live study keeps its recording length.
    EXPECT_FALSE(document.recordingLength);
}

TEST(ComputeTendencies, AStoredStudyEndsAtThePreviousROfItsLastBeat)
{
    std::mutex lock;
    RecordingHost host;
    FakeDocument stored;
    stored.stored = true;
    ComputeTendencies(ThreeBeats(), lock, stored, host);
    // The last beat's previous R is 2300.
    EXPECT_EQ(stored.recordingLength, 2300u);

    // No beats: the length stays and empty trends still go over.
    FakeDocument empty;
    empty.stored = true;
    ComputeTendencies({}, lock, empty, host);
    EXPECT_FALSE(empty.recordingLength);
    ASSERT_NE(host.tendencies, nullptr);
    EXPECT_TRUE(host.tendencies->m_HeartRate.empty());
}

TEST(ComputeTendencies, FromAWorkerThreadEveryCallReachesTheFrameOnTheMainThreadInOrder)
{
    const CBeatPointsList beats = ThreeBeats();
    std::mutex lock;
    FakeDocument document;
    RecordingHost frame;
    QObject context;
    // The wrapper forwards each call to the frame on the main thread, tied to the lifetime of
    // context.
    MainThreadTendenciesHost host(frame, &context);

    std::thread worker([&] { ComputeTendencies(beats, lock, document, host); });
    worker.join();  // the worker never waits for the main thread: its calls are queued
    EXPECT_TRUE(frame.calls.empty());

    // Events are pumped until all three queued calls have reached the frame, giving up after 30
    // seconds.
    ASSERT_TRUE(zave::docview::WaitServingMainThreadRequests(
        [&] {
            QCoreApplication::processEvents();
            return frame.calls.size() == 3;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"layout", "tendencies", "position 2600"}));
    EXPECT_EQ(frame.onMainThread, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(frame.tendencies->m_Seconds, 3);

    // On the main thread the calls run at once.
    frame.calls.clear();
    host.SetElapsedTimePane(7);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"position 7"}));
}

TEST(ComputeTendencies, QueuedCallsAreDroppedWhenTheFrameIsGoneFirst)
{
    RecordingHost frame;
    auto context = std::make_unique<QObject>();
    MainThreadTendenciesHost host(frame, context.get());
    std::thread worker([&] { host.ShowTendenciesLayout(); });
    worker.join();
    // The context is destroyed before any event runs. Two rounds of event processing then give the
    // queued layout call every chance to arrive, yet the frame must still have received nothing.
    context.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.calls.empty());
}

}  // namespace
