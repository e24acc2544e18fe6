// The beat-points searcher on recordings made by hand: the window it reads, the ST step, the
// waves it leaves out when the window cannot hold them, and what a failed read gives.
#include "zave/signal/beat_points_searcher.h"
#include "zave/testing/signal/fake_document.h"
#include "zave/testing/signal/synthetic_ecg.h"

#include <gtest/gtest.h>

namespace {

using namespace beat_testing;
using namespace quenvar::beatPoints;
using zave::com::ComPtr;

constexpr int kBeatR = 10000;

// One searcher on a sampler holding `frames`.
struct SearchRig {
    explicit SearchRig(std::vector<Frame> frames = SyntheticRecording(20000, {kBeatR}))
        : sampler(FakeSampler::Make(std::move(frames))), document(ComPtr<ISampler>(sampler.Get())), searcher(document)
    {
    }
    std::unique_ptr<CBeatPoints> Search(DWORD r, DWORD previousR, DWORD nextR)
    {
        return searcher.Search(r, previousR, nextR);
    }

    ComPtr<FakeSampler> sampler;
    FakeDocument document;
    CBeatPointsSearcher searcher;
};

int FoundCount(const CBeatPoints& points)
{
    int found = 0;
    for (int lead = 0; lead < kLeadCount; ++lead)
        for (int point = 0; point < kPointCount; ++point)
            found += points.IsFound(lead, point) ? 1 : 0;
    return found;
}

TEST(BeatSearchWindow, ReadsHalfOfEachIntervalBroughtTo800To1000Frames)
{
    struct Case {
        const char* name;
        int before, after;    // R minus previous R, next R minus R
        int start, end;       // the window read, relative to R
    };
    const Case cases[] = {
        {"800 and 800", 800, 800, -400, 400},
        {"1400 and 1400: too long, cut to -400 +600", 1400, 1400, -400, 600},
        {"300 and 300: too short, widened to 800", 300, 300, -400, 400},
        {"600 and 1000 as they are", 600, 1000, -300, 500},
        {"odd intervals truncate", 801, 803, -401, 401},
        {"just above 1000 frames", 1000, 1004, -400, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRig rig;
        rig.Search(kBeatR, kBeatR - c.before, kBeatR + c.after);
        const auto requests = rig.sampler->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].index, (kBeatR + c.start) * 16);
        EXPECT_EQ(requests[0].count, static_cast<UINT>((c.end - c.start) * 16));
    }
}

TEST(BeatSearch, FirstStPointFollowsTheJPointBy60FromHeartRate120And80Below)
{
    struct Case {
        int before, after;
        int step;
    };
    // 120000 / 1000 = 120 beats a minute; 120000 / 1001 = 119.
    for (const Case c : {Case{500, 500, 60}, Case{501, 500, 80}, Case{800, 800, 80}}) {
        SCOPED_TRACE(::testing::Message() << "RR " << c.before << " + " << c.after);
        SearchRig rig;
        const auto points = rig.Search(kBeatR, kBeatR - c.before, kBeatR + c.after);
        for (int lead = 0; lead < kLeadCount; ++lead) {
            ASSERT_TRUE(points->IsFound(lead, kJ) && points->IsFound(lead, kST1) && points->IsFound(lead, kST2));
            EXPECT_EQ(points->GetOffset(lead, kST1) - points->GetOffset(lead, kJ), c.step) << "lead " << lead;
            EXPECT_EQ(points->GetOffset(lead, kST2) - points->GetOffset(lead, kST1), 20) << "lead " << lead;
        }
    }
}

TEST(BeatSearch, LeavesOutThePWaveNearTheWindowStartAndTheTWaveNearItsEnd)
{
    struct Case {
        const char* name;
        int before, after;
        bool p, t;
    };
    const Case cases[] = {
        {"whole beat in the window", 800, 800, true, true},
        // Window R - 75 to R + 400: the QRS onset lies within 80 samples of its start.
        {"previous R 150 before", 150, 800, false, true},
        // Window R - 650 to R + 150: the J point is less than 200 samples from its end.
        {"next R 300 after", 1300, 300, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRig rig;
        const auto points = rig.Search(kBeatR, kBeatR - c.before, kBeatR + c.after);
        for (int lead = 0; lead < kLeadCount; ++lead) {
            EXPECT_TRUE(points->IsFound(lead, kQrsOnset));
            EXPECT_TRUE(points->IsFound(lead, kJ));
            for (int point : {kPOnset, kPPeak, kPEnd})
                EXPECT_EQ(points->IsFound(lead, point), c.p) << "lead " << lead << " point " << point;
            for (int point : {kTOnset, kTPeak, kTEnd})
                EXPECT_EQ(points->IsFound(lead, point), c.t) << "lead " << lead << " point " << point;
        }
        if (c.p) {
            EXPECT_NEAR(points->GetOffset(1, kPPeak), truth::kPPeak, 10);
        }
        if (c.t) {
            EXPECT_NEAR(points->GetOffset(1, kTPeak), truth::kTPeak, 15);
        }
    }
}

TEST(BeatSearch, QrsStartsWhereTheSmoothedSignalLastLevelsAndEndsWhereItLevelsAgain)
{
    // Flat, then a jump of 1000 and a steep climb to R, then flat again at once. The 31-sample
    // mean is flat up to 16 samples before the jump and again from 16 after R; the J point
    // also needs the mean 10 samples back to be flat, 26 samples after R.
    for (const int jump : {50, 30}) {
        SCOPED_TRACE(::testing::Message() << "jump " << jump << " before R");
        std::vector<Frame> frames(20000, FlatFrame(kSampleOffset));
        for (int t = -jump; t <= 0; ++t)
            frames[kBeatR + t] = FlatFrame(static_cast<SHORT>(kSampleOffset + 1000 + 20 * (t + jump)));
        SearchRig rig(std::move(frames));
        const auto points = rig.Search(kBeatR, kBeatR - 800, kBeatR + 800);  // heart rate 75
        for (int lead = 0; lead < kLeadCount; ++lead) {
            EXPECT_EQ(points->GetOffset(lead, kR), 0);
            EXPECT_EQ(points->GetOffset(lead, kQrsOnset), -jump - 16);
            EXPECT_EQ(points->GetOffset(lead, kIsoelectric), -jump - 56);
            EXPECT_EQ(points->GetOffset(lead, kJ), 26);
            EXPECT_EQ(points->GetOffset(lead, kST1), 106);
            EXPECT_EQ(points->GetOffset(lead, kQ), kNotFound) << "a steady climb has no dip";
            EXPECT_EQ(points->GetValue(lead, kR), kSampleOffset + 1000 + 20 * jump);
            EXPECT_EQ(points->GetValue(lead, kQrsOnset), kSampleOffset);
        }
    }
}

TEST(BeatSearch, WithoutAJPointTheQrsEndsAt130AndTheStPointsFollowIt)
{
    // A sharp R and then a long even descent: the signal never levels off after R.
    std::vector<Frame> frames(20000, FlatFrame(kSampleOffset));
    frames[kBeatR] = FlatFrame(kSampleOffset + 5000);
    for (int t = 1; t <= 400; ++t)
        frames[kBeatR + t] = FlatFrame(static_cast<SHORT>(kSampleOffset + 4000 - 10 * t));
    SearchRig rig(std::move(frames));
    const auto points = rig.Search(kBeatR, kBeatR - 800, kBeatR + 800);  // heart rate 75: step 80
    for (int lead = 0; lead < kLeadCount; ++lead) {
        EXPECT_EQ(points->GetOffset(lead, kR), 0);
        EXPECT_EQ(points->GetOffset(lead, kJ), 130);
        EXPECT_EQ(points->GetOffset(lead, kST1), 210);
        EXPECT_EQ(points->GetOffset(lead, kST2), 230);
    }
}

TEST(BeatSearch, GivesEveryPointNotFoundWhenTheWindowCannotBeRead)
{
    struct Case {
        const char* name;
        DWORD r, previousR, nextR;
        bool failing = false;
        bool noSampler = false;
    };
    const Case cases[] = {
        {"the sampler fails", kBeatR, kBeatR - 800, kBeatR + 800, true, false},
        {"no sampler", kBeatR, kBeatR - 800, kBeatR + 800, false, true},
        // Widened to R - 400, the window would start before the recording.
        {"window before frame 0", 300, 100, 400},
        {"previous R not before R", kBeatR, kBeatR, kBeatR + 800},
        {"next R not after R", kBeatR, kBeatR - 800, kBeatR - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRig rig;
        rig.sampler->SetFailing(c.failing);
        if (c.noSampler)
            rig.document.SetSampler({});
        const auto points = rig.Search(c.r, c.previousR, c.nextR);
        ASSERT_TRUE(points);
        EXPECT_EQ(points->GetR(), c.r);
        EXPECT_EQ(points->GetPrevR(), c.previousR);
        EXPECT_EQ(points->GetNextR(), c.nextR);
        EXPECT_EQ(FoundCount(*points), 0);
        for (int lead = 0; lead < kLeadCount; ++lead)
            for (int point = 0; point < kPointCount; ++point)
                ASSERT_EQ(points->GetOffset(lead, point), kNotFound);
        for (const auto& request : rig.sampler->Requests())
            EXPECT_GE(request.index, 0) << "a negative index replaces the sampler's recording";
    }
}

}  // namespace
