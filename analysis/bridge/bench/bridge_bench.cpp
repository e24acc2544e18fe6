// Opening the measurement dialog on a beat of a one-hour recording: the beat found in the
// list, its window read, the dialog made, initialised and measured (a closed run, which ends
// by itself), and the modal dialog shown and closed at once.

#include "../tests/acquired_recording.h"

#include "zave/analysis/peltrix_caller.h"
#include "zave/registry.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace bridge_testing;

constexpr DWORD kHour = 3600000;

class HourDocument : public quenvar::MeasurementProvider {
public:
    explicit HourDocument(const std::vector<Frame>& minute) : recording_(minute, kHour), beats_(DescribedBeats(recording_)) {}

    DWORD GetRecordedFrames() override { return recording_.GetRecordedFrames(); }
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override { return recording_.ReadFrames(first, count, words); }
    CBeatPoints* FindBeatPoints(DWORD position) override { return FindIn(beats_, position); }
    bool IsSegmentedStudy() override { return false; }
    std::vector<int> GetFirstFrames() override { return {}; }
    std::vector<int> GetEventTimes() override { return {}; }
    void PreviewMeasurementPicture(const DMPrintInfo&) override {}
    void SetMeasurementPicture(const DMPrintInfo&) override {}
    void ShowMessage(const std::string&) override {}
    std::size_t BeatCount() const { return beats_.size(); }

private:
    LoopedRecording recording_;
    CBeatPointsList beats_;
};

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "analysis_bridge_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

HourDocument& Document()
{
    static const std::vector<Frame> minute = AcquiredMinute();
    static HourDocument document(minute);
    return document;
}

// A beat near the end of the hour, so the search walks the whole list.
constexpr DWORD kPosition = kHour - 5000;

void BM_ClosedRunOnABeatOfAnHour(benchmark::State& state)
{
    Application();
    quenvar::CPeltrixCaller bridge(Document());
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge.ShowBeatMeasurementsClose(kPosition));
    state.counters["beats"] = double(Document().BeatCount());
}
BENCHMARK(BM_ClosedRunOnABeatOfAnHour)->Unit(benchmark::kMillisecond);

void BM_ModalDialogShownOnABeatOfAnHour(benchmark::State& state)
{
    Application();
    quenvar::CPeltrixCaller bridge(Document());
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal->isVisible())
            modal->reject();
    });
    closer.start(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge.ShowBeatMeasurements(kPosition, true));
}
BENCHMARK(BM_ModalDialogShownOnABeatOfAnHour)->Unit(benchmark::kMillisecond);

}  // namespace
