// The beat analyser: its worker measures the middle of each queued triple, Stop waits for a
// search in progress, Reset forgets everything, the nearest-beat rule, and the measurements
// file of a study saved and read through the settings.
#include "zave/testing/signal/fake_document.h"
#include "zave/signal/measurements_file.h"
#include "zave/signal/signal_analizer.h"
#include "zave/testing/signal/synthetic_ecg.h"
#include "zave/paths.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace {

using namespace beat_testing;
using namespace quenvar::beatPoints;
using zave::com::ComPtr;
namespace fs = std::filesystem;

constexpr const char* kSettingsKey = "Software\\Quenvar\\ZAVE\\General";
const std::vector<int> kBeats = {2500, 3300, 4100, 4900, 5700, 6500, 7300};

// Waits for a condition the worker brings about; the bound only ends a broken test.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SignalAnalizerTest : public ::testing::Test {
protected:
    SignalAnalizerTest()
    {
        CRegKey key;
        EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
        EXPECT_EQ(key.SetStringValue("Measurements", "c:\\beat-tests\\measurements\\"), ERROR_SUCCESS);
        fs::create_directories(folder_);
    }
    ~SignalAnalizerTest() override { fs::remove_all(folder_); }

    std::size_t Measured(CSignalAnalizer& analizer)
    {
        std::lock_guard lock(analizer.GetLock());
        return analizer.GetBeatPointsList().size();
    }
    // The R, previous R and next R of each record.
    std::vector<std::array<DWORD, 3>> Positions(CSignalAnalizer& analizer)
    {
        std::vector<std::array<DWORD, 3>> positions;
        std::lock_guard lock(analizer.GetLock());
        for (const auto& record : analizer.GetBeatPointsList())
            positions.push_back({record->GetR(), record->GetPrevR(), record->GetNextR()});
        return positions;
    }
    void Queue(CSignalAnalizer& analizer, std::initializer_list<int> positions)
    {
        for (int position : positions)
            analizer.OnSample(static_cast<UINT>(position));
    }

    const fs::path folder_ = zave::paths::MapWindowsPath("c:\\beat-tests\\measurements\\");
    ComPtr<FakeSampler> sampler_ = FakeSampler::Make(SyntheticRecording(9000, kBeats));
    FakeDocument document_{ComPtr<ISampler>(sampler_.Get())};
};

TEST_F(SignalAnalizerTest, WorkerMeasuresTheMiddleOfEachTripleOnceInQueueOrder)
{
    CSignalAnalizer analizer(document_);
    analizer.Stop();  // not running: returns at once
    Queue(analizer, {2500, 3300});
    analizer.Start();
    analizer.Start();  // running already: nothing more
    analizer.Stop();
    EXPECT_EQ(Measured(analizer), 0u);
    EXPECT_TRUE(sampler_->Requests().empty()) << "two positions are no triple";

    // The queue outlived the stop: a third position measures the second.
    Queue(analizer, {4100});
    analizer.Start();
    ASSERT_TRUE(WaitUntil([&] { return Measured(analizer) == 1; }));
    Queue(analizer, {4900, 5700});
    ASSERT_TRUE(WaitUntil([&] { return Measured(analizer) == 3; }));
    analizer.Stop();
    analizer.Stop();

    using P = std::array<DWORD, 3>;
    EXPECT_EQ(Positions(analizer), (std::vector<P>{{3300, 2500, 4100}, {4100, 3300, 4900}, {4900, 4100, 5700}}));
    EXPECT_EQ(sampler_->Requests().size(), 3u);
    std::lock_guard lock(analizer.GetLock());
    EXPECT_EQ(analizer.GetBeatPointsList()[1]->GetOffset(1, kR), 0) << "the records carry the search's points";
}

TEST_F(SignalAnalizerTest, StopReturnsOnlyAfterTheSearchInProgressHasAppendedItsRecord)
{
    CSignalAnalizer analizer(document_);
    sampler_->HoldReads();
    Queue(analizer, {2500, 3300, 4100});
    analizer.Start();
    sampler_->WaitForHeldRead();

    auto stopped = std::async(std::launch::async, [&] { analizer.Stop(); });
    // However long this waits, a Stop that waits for the search cannot have returned.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    sampler_->ReleaseReads();
    stopped.get();
    EXPECT_EQ(Measured(analizer), 1u);
}

TEST_F(SignalAnalizerTest, ResetDeletesTheRecordsAndForgetsTheQueue)
{
    CSignalAnalizer analizer(document_);
    Queue(analizer, {2500, 3300, 4100});
    analizer.Start();
    ASSERT_TRUE(WaitUntil([&] { return Measured(analizer) == 1; }));
    analizer.Stop();
    Queue(analizer, {4900});  // with 3300 and 4100 still queued, the next record would be 4100

    analizer.Reset();
    EXPECT_EQ(Measured(analizer), 0u);
    Queue(analizer, {5700, 6500, 7300});
    analizer.Start();
    ASSERT_TRUE(WaitUntil([&] { return Measured(analizer) == 1; }));
    analizer.Stop();
    EXPECT_EQ(Positions(analizer)[0][0], 6500u);
}

TEST_F(SignalAnalizerTest, FindBeatPointsTakesTheNearerBeatJudgedByTheLaterRecordsPreviousR)
{
    CBeatPointsList records;
    records.push_back(std::make_unique<CBeatPoints>(1000, 400, 2000));
    records.push_back(std::make_unique<CBeatPoints>(2000, 1000, 2600));
    records.push_back(std::make_unique<CBeatPoints>(2600, 2000, 3400));
    ASSERT_EQ(zave::scan::WriteMeasurementsFile(zave::scan::MeasurementsFilePath("c:\\beat-tests\\measurements\\", 3),
                                                zave::scan::EncodeMeasurements(records)),
              zave::scan::MeasurementsWrite::written);
    CSignalAnalizer analizer(document_);
    ASSERT_TRUE(analizer.LoadMeasurements(3));

    struct Case {
        DWORD position;
        DWORD r;  // 0: none
    };
    const Case cases[] = {
        {100, 0},      // before the first beat, nearer its previous R
        {800, 1000},   // before the first beat, nearer its R
        {999, 1000},
        {1000, 1000},  // on an R: the next record's previous R
        {1400, 1000},
        {1500, 2000},  // as near one as the other: the later record
        {2299, 2000},
        {2300, 2600},
        {2600, 0},     // no R after the position
        {5000, 0},
    };
    for (const Case& c : cases) {
        const CBeatPoints* found = analizer.FindBeatPoints(c.position);
        EXPECT_EQ(found ? found->GetR() : 0u, c.r) << "position " << c.position;
    }
}

TEST_F(SignalAnalizerTest, MeasurementsSavedForAStudyAreReadBackInPlaceOfTheList)
{
    CSignalAnalizer measured(document_);
    Queue(measured, {2500, 3300, 4100, 4900, 5700});
    measured.Start();
    ASSERT_TRUE(WaitUntil([&] { return Measured(measured) == 3; }));
    measured.Stop();
    ASSERT_TRUE(measured.SaveMeasurements(42));
    EXPECT_TRUE(fs::exists(folder_ / "00000042"));

    CSignalAnalizer other(document_);
    Queue(other, {2500, 3300, 4100});
    other.Start();
    ASSERT_TRUE(WaitUntil([&] { return Measured(other) == 1; }));
    ASSERT_TRUE(other.LoadMeasurements(42));  // stops the worker and replaces its record
    std::lock_guard a(measured.GetLock());
    std::lock_guard b(other.GetLock());
    const auto& original = measured.GetBeatPointsList();
    const auto& read = other.GetBeatPointsList();
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_TRUE(*read[i] == *original[i]) << "record " << i;
    EXPECT_TRUE(document_.Messages().empty());
}

TEST_F(SignalAnalizerTest, FailuresOfTheFileLeaveAnEmptyListOrShowTheMessage)
{
    CSignalAnalizer analizer(document_);
    Queue(analizer, {2500, 3300, 4100});
    analizer.Start();
    ASSERT_TRUE(WaitUntil([&] { return Measured(analizer) == 1; }));
    analizer.Stop();

    // No folder to write into.
    fs::remove_all(folder_);
    EXPECT_FALSE(analizer.SaveMeasurements(5));
    EXPECT_EQ(document_.Messages(), std::vector<std::string>{"Unable to open signal file"});
    EXPECT_EQ(Measured(analizer), 1u);

    // No file to read: the list was reset all the same, and nothing is shown.
    EXPECT_FALSE(analizer.LoadMeasurements(5));
    EXPECT_EQ(Measured(analizer), 0u);
    EXPECT_EQ(document_.Messages().size(), 1u);

    // A file that names more records than it holds.
    fs::create_directories(folder_);
    std::string bytes = zave::scan::EncodeMeasurements({});
    bytes[0] = 2;
    bytes += std::string(852, '\0');
    ASSERT_EQ(zave::scan::WriteMeasurementsFile(folder_ / "00000006", bytes), zave::scan::MeasurementsWrite::written);
    EXPECT_FALSE(analizer.LoadMeasurements(6));
    EXPECT_EQ(Measured(analizer), 0u);
}

}  // namespace
