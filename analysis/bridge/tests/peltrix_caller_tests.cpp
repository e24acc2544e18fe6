// The bridge over a recorded minute of the acquisition library's ECG, with the real
// measurement dialog on the offscreen platform.

#include "acquired_recording.h"
#include "zave/testing/when_modal.h"

#include "zave/signal/beat_points_searcher.h"
#include "zave/signal/r_wave_detector.h"
#include "zave/analysis/peltrix_caller.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/registry.h"
#include "zave/resources.h"
#include "zave/testing/fake_sampler.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

using namespace bridge_testing;
using namespace quenvar;
using namespace quenvar::beatPoints;
using zave::analysis::testing::MemoryRecording;

// The document as the bridge sees it: the recording, the beat list and what it was asked to
// show.
class FakeDocument : public MeasurementProvider {
public:
    explicit FakeDocument(zave::analysis::RecordingSource& recording) : recording_(recording) {}

    DWORD GetRecordedFrames() override { return recording_.GetRecordedFrames(); }
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override
    {
        reads.push_back({first, count});
        return recording_.ReadFrames(first, count, words);
    }
    CBeatPoints* FindBeatPoints(DWORD position) override
    {
        searched.push_back(position);
        return FindIn(beats, position);
    }
    bool IsSegmentedStudy() override { return segmented; }
    std::vector<int> GetFirstFrames() override { return firstFrames; }
    std::vector<int> GetEventTimes() override { return eventTimes; }
    void PreviewMeasurementPicture(const DMPrintInfo& picture) override { previews.push_back(picture); }
    void SetMeasurementPicture(const DMPrintInfo& picture) override { pictures.push_back(picture); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    CBeatPointsList beats;
    bool segmented = false;
    std::vector<int> firstFrames;
    std::vector<int> eventTimes;
    std::vector<MemoryRecording::Request> reads;
    std::vector<DWORD> searched;
    std::vector<DMPrintInfo> previews;
    std::vector<DMPrintInfo> pictures;
    std::vector<std::string> messages;

private:
    zave::analysis::RecordingSource& recording_;
};

using zave::testing::WhenModal;

void SetResourceLibrary(const char* name)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("ResourceLibrary", name), ERROR_SUCCESS);
}

class BridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { minute_ = new std::vector<Frame>(AcquiredMinute()); }
    static void TearDownTestSuite()
    {
        delete minute_;
        minute_ = nullptr;
    }

    void SetUp() override
    {
        zave::registry::ResetForTests();
        auto english = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        ASSERT_NE(english.library, nullptr) << english.error;
        zave::resources::SetResourceLibrary(english.library);
        document.beats = DescribedBeats(recording);
    }
    void TearDown() override
    {
        zave::resources::SetResourceLibrary(nullptr);
        zave::registry::ResetForTests();
    }

    // The recorded word of a lead at a frame.
    SHORT Word(DWORD frame, int lead) { return (*minute_)[frame][lead]; }

    static std::vector<Frame>* minute_;
    MemoryRecording recording{*minute_};
    FakeDocument document{recording};
};
std::vector<Frame>* BridgeTest::minute_ = nullptr;

TEST(BeatWindow, SidesAreTakenFromTheRrIntervalsAndKeptBetweenTheirLimits)
{
    struct Case {
        DWORD previousR, r, nextR;
        int pre, length;
    };
    const Case cases[] = {
        {9600, 10000, 12000, 500, 1500},  // 240 -> 500, 1200 -> 1000
        {9200, 10000, 10900, 480, 1020},
        {8000, 10000, 10499, 1000, 1500},  // 1200 -> 1000; 299 -> 500
        {9500, 10000, 10500, 300, 600},    // exactly 300 stays
    };
    for (const Case& c : cases) {
        const BeatWindow window = ComputeBeatWindow(CBeatPoints(c.r, c.previousR, c.nextR));
        EXPECT_EQ(window.pre, c.pre) << c.r - c.previousR;
        EXPECT_EQ(window.length, c.length) << c.nextR - c.r;
        EXPECT_EQ(window.start, std::int64_t{c.r} - c.pre);
    }
}

TEST(SegmentedPosition, MapsIntoTheEventTimeOfTheFileThatEndsThere)
{
    // Three files joined at frames 0, 12000 and 25000; event rows at 0, 70000 and 200000 ms.
    const std::vector<int> firstFrames = {0, 12000, 25000};
    const std::vector<int> eventTimes = {0, 70000, 200000};
    struct Case {
        DWORD position;
        std::optional<DWORD> mapped;
    };
    const Case cases[] = {
        {12001, 200000 - (25000 - 12001)},  // after entry 1: row 2's time less the distance to entry 2
        {25000, 200000},
        {5000, 70000 - 7000},
        {1000, std::nullopt},   // within the first second
        {25001, std::nullopt},  // after the last entry
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapSegmentedPosition(c.position, firstFrames, eventTimes), c.mapped) << c.position;
    // An entry without its event row maps to nothing.
    EXPECT_EQ(MapSegmentedPosition(20000, firstFrames, {0, 70000}), std::nullopt);
}

TEST(BridgeLanguage, WholeLibraryNamesChooseTheLanguage)
{
    const std::pair<const char*, int> cases[] = {{"ZAVE-Eng", 0}, {"ECG-Esp", 1}, {"ZAVE-Esp", 1}, {"ECG-Por", 2},
                                                 {"ZAVE-Por", 2}, {"zave-esp", 0}, {"ZAVE-Esp.so", 0}, {"", 0}};
    for (const auto& [name, language] : cases)
        EXPECT_EQ(LanguageOfLibrary(name), language) << name;
}

TEST_F(BridgeTest, OpensOnTheBeatAtAPositionAndTakesTheMovedPointsBack)
{
    SetResourceLibrary("ECG-Por");
    CPeltrixCaller bridge(document);
    EXPECT_EQ(bridge.GetLanguage(), 2);
    EXPECT_EQ(bridge.GetState(), 2);

    // 20 ms after the R at 31048: that beat (previous R 30298, next R 31797).
    CBeatPoints* beat = bridge.GetBeatAt(31068);
    ASSERT_NE(beat, nullptr);
    ASSERT_EQ(beat->GetR(), 31048u);
    const CBeatPoints before = *beat;

    SLeadInformation seen[peltrix::kLeadCount];
    std::vector<float> leadII;
    WhenModal accept([&](QDialog* window) {
        CPeltrixInterface* dialog = bridge.GetInterface();
        // The window says what it shows, in the program's language.
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Beat measurements"));
        EXPECT_EQ(dialog->GetSignalLength(), 450 + 449);
        EXPECT_EQ(dialog->GetHearRate(), 80.0f);  // 120000 / 1499, rounded
        EXPECT_EQ(dialog->GetJSTDistance(), 80.0f);
        SLeadInformation* leads = dialog->GetLeadInformation();
        std::copy(leads, leads + peltrix::kLeadCount, seen);
        leadII.assign(leads[1].samples, leads[1].samples + dialog->GetSignalLength());
        // The user moves R of lead II three samples on and removes the T peak of lead V1.
        leads[1].R += 3;
        leads[6].present[peltrix::kT] = false;
        window->accept();
    });
    EXPECT_EQ(bridge.ShowBeatMeasurements(31068, true), peltrix::kResultAccepted);
    ASSERT_EQ(accept.runs, 1);
    EXPECT_EQ(bridge.GetState(), 1);

    // The window runs from R - 450 to R + 449, read as stored, with R at index 450.
    EXPECT_EQ(seen[1].R, 450);
    EXPECT_EQ(seen[1].previousR, 450 - 750);
    EXPECT_EQ(seen[1].Pi, 450 + truth::kPOnset);
    EXPECT_TRUE(seen[1].present[peltrix::kP] && seen[1].present[peltrix::kJ] && seen[1].present[peltrix::kTf]);
    EXPECT_EQ(seen[1].baseline, 450 + (truth::kPEnd + truth::kQrsOnset) / 2);
    ASSERT_EQ(leadII.size(), 899u);
    EXPECT_EQ(leadII[0], Word(31048 - 450, 1));
    EXPECT_EQ(leadII[450], Word(31048, 1));
    EXPECT_EQ(leadII[898], Word(31048 + 448, 1));

    // R of lead II moved, with the recorded value there; V1 lost its T peak only.
    EXPECT_EQ(beat->GetPointOffset(1, kR), 3);
    EXPECT_EQ(beat->GetPoint(1, kR).value, Word(31051, 1));
    EXPECT_FALSE(beat->IsPointMeasured(6, kTPeak));
    EXPECT_EQ(beat->GetPoint(6, kTOnset).offset, before.GetPoint(6, kTOnset).offset);
    EXPECT_EQ(beat->GetPoint(6, kTEnd).offset, before.GetPoint(6, kTEnd).offset);
    EXPECT_EQ(beat->GetTAmplitude(6), CBeatPoints::kNotMeasured);
    // Everything else comes back as it went.
    for (int lead = 0; lead < 12; ++lead) {
        for (int point = 0; point < kPointCount; ++point) {
            if (!(lead == 1 && point == kR) && !(lead == 6 && point == kTPeak)) {
                EXPECT_EQ(beat->GetPoint(lead, point).offset, before.GetPoint(lead, point).offset) << lead << " " << point;
            }
        }
    }
}

TEST_F(BridgeTest, CancelLeavesTheBeatAndNoBeatOpensNothing)
{
    CPeltrixCaller bridge(document);
    CBeatPoints* beat = bridge.GetBeatAt(5000);
    ASSERT_NE(beat, nullptr);
    const CBeatPoints before = *beat;
    WhenModal cancel([&](QDialog* window) {
        bridge.GetInterface()->GetLeadInformation()[0].R += 5;
        window->reject();
    });
    EXPECT_EQ(bridge.ShowBeatMeasurements(5000, true), peltrix::kResultCancelled);
    EXPECT_TRUE(*beat == before);

    // After the last beat, and with no beats at all: no dialog.
    CPeltrixCaller fresh(document);
    EXPECT_EQ(fresh.ShowBeatMeasurements(59900, true), 0);
    EXPECT_EQ(fresh.GetBeatAt(59900), nullptr);
    EXPECT_EQ(fresh.PrintBeatMeasurements(59900, 1, 0), FALSE);
    document.beats.clear();
    EXPECT_EQ(fresh.ShowBeatMeasurementsClose(8000), FALSE);
    EXPECT_EQ(fresh.SetBasalBeatAt(8000), FALSE);
    EXPECT_EQ(fresh.GetState(), 2);
}

TEST_F(BridgeTest, WindowsNearTheEndsOfTheRecordingReadOnlyInsideIt)
{
    CPeltrixCaller bridge(document);
    // A first beat with no earlier R: 298 ms of RR gives a side of 500, before frame 0; a
    // last beat whose next R is 2 s away runs 1000 frames past the end of the minute.
    CBeatPoints first(298, 0, 1048);
    CBeatPoints last(59548, 58797, 61548);
    struct Case {
        CBeatPoints* beat;
        DWORD windowStartFrame;  // the recorded frame the window's first sample holds
        DWORD windowEndFrame;    // and its last
    };
    const Case cases[] = {{&first, 0, 298 + 449}, {&last, 59548 - 450, kMinute - 1}};
    for (const Case& c : cases) {
        std::vector<float> lead0;
        WhenModal close([&](QDialog* window) {
            CPeltrixInterface* dialog = bridge.GetInterface();
            const float* samples = dialog->GetLeadInformation()[0].samples;
            lead0.assign(samples, samples + dialog->GetSignalLength());
            window->reject();
        });
        document.reads.clear();
        EXPECT_EQ(bridge.Start(true, *c.beat, 0, 0, false, false), peltrix::kResultCancelled);
        ASSERT_FALSE(lead0.empty());
        EXPECT_EQ(lead0.front(), Word(c.windowStartFrame, 0));
        EXPECT_EQ(lead0.back(), Word(c.windowEndFrame, 0));
        ASSERT_FALSE(document.reads.empty());
        for (const auto& read : document.reads)
            EXPECT_LE(std::uint64_t{read.first} + read.count, std::uint64_t{kMinute});
    }
    EXPECT_EQ(bridge.GetWindow().start, 59548 - 450);
    EXPECT_EQ(bridge.GetWindow().length, 1450);

    // A recording that cannot be read opens nothing.
    recording.failing = true;
    EXPECT_EQ(bridge.ShowBeatMeasurements(31068, true), 0);
}

TEST_F(BridgeTest, AMovedJPointTakesTheStPointsWithIt)
{
    CPeltrixCaller bridge(document);
    CBeatPoints* beat = bridge.GetBeatAt(20000);
    ASSERT_NE(beat, nullptr);
    WhenModal accept([&](QDialog* window) {
        bridge.GetInterface()->GetLeadInformation()[4].J -= 10;
        window->accept();
    });
    ASSERT_EQ(bridge.ShowBeatMeasurements(20000, true), peltrix::kResultAccepted);
    EXPECT_EQ(beat->GetPointOffset(4, kJ), truth::kJPoint - 10);
    EXPECT_EQ(beat->GetPointOffset(4, kST1), truth::kJPoint - 10 + 80);
    EXPECT_EQ(beat->GetPointOffset(4, kST2), truth::kJPoint - 10 + 100);
    EXPECT_EQ(beat->GetPoint(4, kST1).value, Word(beat->GetR() + truth::kJPoint + 70, 4));
    // Leads whose J stayed keep their ST points.
    EXPECT_EQ(beat->GetPointOffset(3, kST1), truth::kJPoint + 80);
}

// The sampler's frames for the beat search, as the document hands them out.
class SearchedDocument final : public BeatAnalysisDocument {
public:
    using SamplerFrame = zave::testing::FakeSampler::Frame;
    explicit SearchedDocument(const std::vector<Frame>& frames)
        : sampler_(zave::testing::FakeSampler::Make(std::vector<SamplerFrame>(frames.begin(), frames.end())))
    {
    }
    zave::com::ComPtr<ISampler> GetSampler() override { return zave::com::ComPtr<ISampler>(sampler_.Get()); }
    void ShowMessage(const std::string&) override {}

private:
    zave::com::ComPtr<zave::testing::FakeSampler> sampler_;
};

// The whole road on the library's ECG: the detector's R frames on lead II, the beat search of
// every triple as the beat analyser runs it, the beat list, the dialog. The detector fires a
// little after each peak; the dialog's RR is still the detected interval (the recording's
// 750 ms) in every lead, the inverted aVR (whose largest sample lies after the peak) too, and
// not short by the delay.
TEST_F(BridgeTest, TheDialogsRrIsTheDetectedIntervalInEveryLeadOfASearchedBeat)
{
    std::vector<DWORD> detected;
    zave::detect::RWaveState state;
    for (UINT f = 0; f < 15000; ++f)
        if (zave::detect::RWaveStep(state, f, double((*minute_)[f][1]) - kSampleOffset))
            detected.push_back(f);
    ASSERT_GE(detected.size(), 16u);
    SearchedDocument searched(*minute_);
    CBeatPointsSearcher searcher(searched);
    document.beats.clear();
    for (std::size_t i = 1; i + 1 < detected.size(); ++i)
        document.beats.push_back(searcher.Search(detected[i], detected[i - 1], detected[i + 1]));

    CPeltrixCaller bridge(document);
    const DWORD position = detected[8];
    CBeatPoints* beat = bridge.GetBeatAt(position);
    ASSERT_NE(beat, nullptr);
    // The detector looks at every fourth frame: its intervals are the recording's 749 to 751 ms
    // to within those steps.
    const int detectedRr = int(beat->GetR() - beat->GetPrevR());
    EXPECT_NEAR(detectedRr, 750, 4);
    // Lead II's R point is the peak, before the frame the detector gave.
    const int delay = -beat->GetPointOffset(1, kR);
    EXPECT_GT(delay, 0);
    const int peakRow = int((beat->GetR() - DWORD(delay)) % truth::kRows);
    EXPECT_NE(std::find(std::begin(truth::kRPeakRow), std::end(truth::kRPeakRow), peakRow), std::end(truth::kRPeakRow))
        << peakRow;

    SLeadInformation seen[peltrix::kLeadCount];
    WhenModal cancel([&](QDialog* window) {
        SLeadInformation* leads = bridge.GetInterface()->GetLeadInformation();
        std::copy(leads, leads + peltrix::kLeadCount, seen);
        window->reject();
    });
    bridge.ShowBeatMeasurements(position, true);
    ASSERT_EQ(cancel.runs, 1);
    for (int lead = 0; lead < peltrix::kLeadCount; ++lead) {
        ASSERT_TRUE(seen[lead].present[peltrix::kR]) << lead;
        EXPECT_EQ(seen[lead].R - seen[lead].previousR, detectedRr) << "lead " << lead;
    }
}

void PressCtrlP(QDialog* window)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QCoreApplication::sendEvent(window, &press);
}

TEST_F(BridgeTest, APrintRequestPreviewsOrSaysWhyItCannot)
{
    CPeltrixCaller bridge(document);
    CBeatPoints* beat = bridge.GetBeatAt(20000);
    ASSERT_NE(beat, nullptr);
    {
        WhenModal print([&](QDialog* window) {
            bridge.GetInterface()->GetLeadInformation()[2].S += 2;
            PressCtrlP(window);
        });
        EXPECT_EQ(bridge.ShowBeatMeasurements(20000, true), peltrix::kResultPicture);
        ASSERT_EQ(document.previews.size(), 1u);
        EXPECT_FALSE(document.previews[0].picture.IsNull());
        EXPECT_TRUE(document.messages.empty());
        EXPECT_EQ(beat->GetPointOffset(2, kS), truth::kSPeak + 2);  // taken back all the same
    }
    {
        WhenModal print([&](QDialog* window) { PressCtrlP(window); });
        EXPECT_EQ(bridge.ShowBeatMeasurements(20000, false), peltrix::kResultPicture);
        EXPECT_EQ(document.previews.size(), 1u);
        EXPECT_EQ(document.messages, (std::vector<std::string>{FormatResourceString(2621)}));
        EXPECT_EQ(document.messages[0], "Cannot print while the print preview is open");
    }
    // A print picture goes into the document's record without a window.
    EXPECT_EQ(bridge.PrintBeatMeasurements(20000, peltrix::kPrintTableScreen, peltrix::kV2), TRUE);
    ASSERT_EQ(document.pictures.size(), 1u);
    EXPECT_EQ(document.pictures[0].screen, 3);
    EXPECT_EQ(bridge.PrintBeatMeasurements(20000, 7, 0), FALSE);  // a screen the dialog does not know
}

TEST_F(BridgeTest, TheBasalBeatIsKeptAcrossAResetOfTheBeatList)
{
    CPeltrixCaller bridge(document);
    ASSERT_EQ(bridge.SetBasalBeatAt(8000), TRUE);
    // A new list replaces the analyser's records; the bridge kept its own copy.
    document.beats = DescribedBeats(recording);
    SLeadInformation lead0;
    std::vector<float> basal;
    WhenModal close([&](QDialog* window) {
        CPeltrixInterface* dialog = bridge.GetInterface();
        lead0 = dialog->GetLeadInformation()[0];
        basal.assign(lead0.basalSamples, lead0.basalSamples + dialog->GetBasalSignalLength());
        window->reject();
    });
    EXPECT_EQ(bridge.ShowBeatMeasurements(40000, true), peltrix::kResultCancelled);
    // The basal beat at 7797 (previous R 7048, next R 8548): a window of 449 + 450.
    ASSERT_EQ(basal.size(), 899u);
    EXPECT_TRUE(lead0.basalRPresent);
    EXPECT_EQ(lead0.basalR, 449);
    EXPECT_EQ(basal[449], Word(7797, 0));
    EXPECT_EQ(lead0.basalBaseline, 449 + (truth::kPEnd + truth::kQrsOnset) / 2);

    // Closed runs measure and end by themselves, on the beat-list position as it is.
    EXPECT_EQ(bridge.ShowBeatMeasurementsClose(8000), TRUE);
}

TEST_F(BridgeTest, ASegmentedStudyFindsTheBeatOfTheMappedPositionAndReadsTheJoinedRecording)
{
    // The minute as two stage files: frames 0-29999 were recorded at 0 ms, frames from 30000
    // on at 100000 ms; the beat list keeps the times of the whole test.
    document.segmented = true;
    document.firstFrames = {0, 30000, 60000};
    document.eventTimes = {0, 100000, 130000};
    const CBeatPointsList joined = DescribedBeats(recording);
    document.beats.clear();
    for (const auto& beat : joined) {
        const DWORD shift = beat->GetR() >= 30000 ? 100000 - 30000 : 0;
        auto moved = std::make_unique<CBeatPoints>(beat->GetR() + shift, beat->GetPrevR() + shift,
                                                   beat->GetNextR() + shift);
        for (int lead = 0; lead < 12; ++lead)
            for (int point = 0; point < kPointCount; ++point)
                moved->SetPoint(lead, point, beat->GetR() + shift + beat->GetPointOffset(lead, point),
                                beat->GetPoint(lead, point).value);
        document.beats.push_back(std::move(moved));
    }
    CPeltrixCaller bridge(document);
    // Position 40000 lies in the second file: 130000 - (60000 - 40000) = 110000 in the list.
    CBeatPoints* beat = bridge.GetBeatAt(40000);
    ASSERT_NE(beat, nullptr);
    EXPECT_EQ(beat->GetR(), 40048u + 70000u);
    EXPECT_EQ(document.searched.back(), 110000u);

    float rSample = 0.0f;
    WhenModal close([&](QDialog* window) {
        const SLeadInformation& lead = bridge.GetInterface()->GetLeadInformation()[1];
        rSample = lead.samples[lead.R];
        window->reject();
    });
    EXPECT_EQ(bridge.ShowBeatMeasurements(40000, true), peltrix::kResultCancelled);
    EXPECT_EQ(rSample, Word(40048, 1));
}

}  // namespace
