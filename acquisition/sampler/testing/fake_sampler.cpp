/*
 * Implements the test sampler declared in fake_sampler.h. The factories fill either frames_ or
 * formula_ once, and every read then goes through Word, which splits a flat word index into frame
 * and word and answers 0 past the current size. The size, the counters and the flags live under
 * mutex_. GetRTBlock alone records requests and can be held: a test calls HoldReads, then
 * WaitForHeldRead, then ReleaseReads.
 */
#include "zave/testing/fake_sampler.h"

namespace zave::testing {

using zave::com::ComPtr;

ComPtr<FakeSampler> FakeSampler::Make()
{
    return Make(0, [](std::uint64_t, int) { return kSampleOffset; });
}

ComPtr<FakeSampler> FakeSampler::Make(std::vector<Frame> frames)
{
    auto sampler = ComPtr<FakeSampler>::Attach(new FakeSampler);
    sampler->size_ = static_cast<UINT>(frames.size());
    sampler->frames_ = std::move(frames);
    return sampler;
}

ComPtr<FakeSampler> FakeSampler::Make(UINT frames, Formula formula)
{
    auto sampler = ComPtr<FakeSampler>::Attach(new FakeSampler);
    sampler->size_ = frames;
    sampler->formula_ = std::move(formula);
    return sampler;
}

void FakeSampler::SetSize(UINT frames)
{
    std::lock_guard lock(mutex_);
    size_ = frames;
}

UINT FakeSampler::Size() const
{
    std::lock_guard lock(mutex_);
    return size_;
}

void FakeSampler::SetFailing(bool failing)
{
    std::lock_guard lock(mutex_);
    failing_ = failing;
}

void FakeSampler::HoldReads()
{
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeSampler::WaitForHeldRead()
{
    std::unique_lock lock(mutex_);
    // held_ is only ever incremented, so once any read has been held, later calls return at once.
    changed_.wait(lock, [this] { return held_ > 0; });
}

void FakeSampler::ReleaseReads()
{
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
}

std::vector<FakeSampler::Request> FakeSampler::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeSampler::NegativeReads() const
{
    std::lock_guard lock(mutex_);
    return negativeReads_;
}

int FakeSampler::Begins() const
{
    std::lock_guard lock(mutex_);
    return begins_;
}

int FakeSampler::Resumes() const
{
    std::lock_guard lock(mutex_);
    return resumes_;
}

int FakeSampler::Ends() const
{
    std::lock_guard lock(mutex_);
    return ends_;
}

std::vector<EcgConfig> FakeSampler::Configs() const
{
    std::lock_guard lock(mutex_);
    return configs_;
}

HRESULT FakeSampler::BeginSampling()
{
    std::lock_guard lock(mutex_);
    ++begins_;
    size_ = 0;  // a new recording
    return S_OK;
}

HRESULT FakeSampler::ResumeSampling()
{
    std::lock_guard lock(mutex_);
    ++resumes_;
    return S_OK;
}

HRESULT FakeSampler::EndSampling()
{
    std::lock_guard lock(mutex_);
    ++ends_;
    return S_OK;
}

HRESULT FakeSampler::GetSize(UINT* size)
{
    if (!size)
        return E_POINTER;
    *size = Size();
    return S_OK;
}

HRESULT FakeSampler::GetSample(UINT frame, SHORT word, SHORT* value)
{
    if (!value)
        return E_POINTER;
    // Size takes the lock itself, so no lock is held while Word runs. Word indexes are
    // frame*16+word: frame 3, word 2 is index 50. Words outside 0..15 read as 0 rather than
    // spilling into the next frame.
    const UINT size = Size();
    *value = word >= 0 && word < 16 ? Word(std::uint64_t(frame) * 16 + std::uint64_t(word), size) : SHORT{0};
    return S_OK;
}

HRESULT FakeSampler::GetRawSampleBlock(UINT index, SHORT* values, UINT count)
{
    UINT size = 0;
    {
        std::lock_guard lock(mutex_);
        if (failing_)
            return E_FAIL;
        // The size is copied under the lock and the copy then runs unlocked against that snapshot,
        // so a concurrent SetSize cannot change a block midway.
        size = size_;
    }
    Copy(index, values, count, size);
    return S_OK;
}

HRESULT FakeSampler::GetRTBlock(INT index, SHORT* values, UINT count)
{
    UINT size = 0;
    {
        std::unique_lock lock(mutex_);
        // Recorded before the hold and before any failure check, so Requests also lists reads that
        // later fail.
        requests_.push_back({index, count});
        if (holding_) {
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
        }
        // A negative index fails even when failing_ is clear. The check comes after the hold, so a
        // held negative read is counted only once it is released.
        if (index < 0) {
            ++negativeReads_;
            return E_FAIL;
        }
        if (failing_)
            return E_FAIL;
        size = size_;
    }
    Copy(static_cast<std::uint64_t>(index), values, count, size);
    return S_OK;
}

HRESULT FakeSampler::EcgConfiguration(EcgConfig* config)
{
    if (!config)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    configs_.push_back(*config);
    return S_OK;
}

SHORT FakeSampler::Word(std::uint64_t wordIndex, UINT size) const
{
    const std::uint64_t frame = wordIndex / 16;
    const int word = static_cast<int>(wordIndex % 16);
    // The size wins over frames_ and the formula, so SetSize can cut a recording short.
    if (frame >= size)
        return 0;
    if (formula_)
        return formula_(frame, word);
    return frame < frames_.size() ? frames_[frame][word] : SHORT{0};
}

void FakeSampler::Copy(std::uint64_t wordIndex, SHORT* values, UINT count, UINT size) const
{
    // Each word is resolved separately, so a block may straddle the end of the recording. Example:
    // size 2, word index 24, count 16 gives words 8..15 of frame 1, then eight zeros.
    for (UINT i = 0; i < count; ++i)
        values[i] = Word(wordIndex + i, size);
}

}  // namespace zave::testing
