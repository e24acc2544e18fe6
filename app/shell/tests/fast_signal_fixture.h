#pragma once
// The program started in the test's process with a sampler that plays the stored ECG 12.5
// times faster than real time, for tests that wait for signal but not for the clock: every
// wait of theirs counts frames. A block lost to the faster pace fails the test.

#include "shell_fixture.h"
#include "zave/testing/fast_sampler.h"

namespace shell_test {

class FastSignalFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(zave::testing::RegisterFastSampler(&message)) << message;
        lostBefore_ = zave::testing::FastSamplerLostBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(zave::testing::FastSamplerLostBlocks() - lostBefore_, 0) << "the sampler fell behind the fast signal";
    }

private:
    // The library counts for the whole process, which may run several tests.
    int lostBefore_ = 0;
};

}  // namespace shell_test
