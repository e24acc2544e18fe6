/*
 * Holds the live sweep: point buffers per channel indexed by millisecond, a write position, and
 * trigger and restart state, all guarded by m_Lock. OnSamplesReady runs once per block of
 * kBlockFrames frames. It reads the block's words from the host without the lock, then under the
 * lock stores points (free or trigger mode), advances the position and detects the sweep's end,
 * and calls back to the host only after unlocking. Drawing copies points out through TakeDrawSlice
 * or CopyChannel, and Refill rescales frames already recorded after a settings change. MakePoints
 * allocates the buffers lazily; until then PointAt reads them as a flat line at half the channel
 * height.
 */
#include "zave/views/sweep_state.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

// Keeps a configured word index inside one frame, so block reads stay within the block.
int ClampWord(int word) { return std::clamp(word, 0, CSweep::kFrameWords - 1); }

}  // namespace

CSweep::CSweep() = default;

void CSweep::Initialize(LONG channelHeight)
{
    std::lock_guard lock(m_Lock);
    m_ChannelHeight = channelHeight;
    // Only buffers that already exist are reset. If MakePoints has not run, reads get the same
    // flat line through PointAt.
    for (auto& points : m_Points)
        for (int i = 0; i < kPoints; ++i)
            points[i] = POINT{i, channelHeight / 2};
    m_Position = 0;
}

bool CSweep::MakePoints()
{
    // Allocation happens once. On bad_alloc the buffers stay empty and callers use 0 channels, so
    // blocks still advance the position without storing points.
    if (!m_Points.empty())
        return true;
    try {
        std::vector<std::vector<POINT>> points(kChannels, std::vector<POINT>(kPoints));
        for (auto& channel : points)
            for (int i = 0; i < kPoints; ++i)
                channel[i] = POINT{i, m_ChannelHeight / 2};
        m_Points = std::move(points);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

POINT CSweep::PointAt(int channel, int index) const
{
    return m_Points.empty() ? POINT{index, m_ChannelHeight / 2} : m_Points[channel][index];
}

// The value is ms times speed over 10, so at speed 25, 10 ms maps to x 25. The 64-bit product
// keeps large ms from overflowing.
LONG CSweep::XOfMs(std::int64_t ms, SHORT speed) { return LONG(ms * speed / 10); }

int CSweep::WidthMsOf(LONG logicalWidth, SHORT speed)
{
    if (speed <= 0 || logicalWidth <= 0)
        return 0;
    return int(std::int64_t(logicalWidth) * 10 / speed);
}

LONG CSweep::ScaleValue(SHORT word, float gain, LONG height, bool clipped)
{
    // Measured in stored units around kBaselineWord and doubled by gain: baseline+1024 at gain 1
    // gives 2048.
    const double scaled = double(word - kBaselineWord) * gain * 2000.0 / 1000.0;
    // Clamped to half the int range before conversion, so an extreme gain cannot overflow the int.
    const int value = int(std::clamp(std::trunc(scaled), double(INT_MIN / 2), double(INT_MAX / 2)));
    // 4096 scaled units span one channel height about its middle. In a strip 4096 high, 2048 lands
    // at y 4096; at gain 2 it would be 6144, which clipping holds at 4096.
    LONG y = MulDiv(value, height, 4096) + height / 2;
    if (clipped)
        y = std::clamp<LONG>(y, 0, std::max<LONG>(height, 0));
    return y;
}

void CSweep::StorePoint(int channel, int index, SHORT word, const SweepSettings& settings)
{
    const SweepChannel& c = settings.channels[channel];
    m_Points[channel][index] =
        POINT{XOfMs(index, settings.speed), ScaleValue(word, c.gain, settings.channelHeight, c.clipped)};
}

void CSweep::FreeBlock(UINT first, const SHORT* words, const SweepSettings& settings, BlockOutcome& out)
{
    m_Origin = first;
    // Points are stored from m_Position and stop at kPoints. The position still advances past
    // that, so a sweep wider than the buffers keeps counting until it ends.
    const int channels = MakePoints() ? std::min(settings.channelCount, kChannels) : 0;
    for (int c = 0; c < channels; ++c) {
        const int word = ClampWord(settings.channels[c].word);
        for (int j = 0; j < kBlockFrames && m_Position + j < kPoints; ++j)
            StorePoint(c, m_Position + j, words[j * kFrameWords + word], settings);
    }
    out.strip = true;
    // The strip ends where this block starts storing and reaches back one block plus kStripMargin.
    out.stripLeft = XOfMs(std::int64_t(m_Position) - kBlockFrames, settings.speed) - kStripMargin;
    out.stripRight = XOfMs(m_Position, settings.speed);
    m_Restarted = true;
    // The trigger history restarts at 0, so a later first trigger is measured from frame 0.
    m_LastTrigger = m_PreviousTrigger = 0;
    m_Position += kBlockFrames;
}

void CSweep::TriggerBlock(UINT first, const SHORT* words, const SweepSettings& settings, BlockOutcome& out)
{
    const SweepTrigger& trigger = *settings.trigger;
    const int triggerWord = ClampWord(trigger.word);
    const auto above = [&](int j) {
        // A frame is above when (2·word − 2048)·gain exceeds 2048 − level. For example, word 2024,
        // gain 1 and level 400 give 2000 > 1648.
        const float value = (2.0f * words[j * kFrameWords + triggerWord] - 2048.0f) * trigger.gain;
        return value > float(2048 - trigger.level);
    };

    int offset = 0;
    bool firedNow = false;
    // Until the sweep end re-arms it, each block looks for the first frame above the level. That
    // frame restarts the sweep at position 0, and the frames before it are dropped.
    if (!m_TriggerFired) {
        for (int j = 0; j < kBlockFrames; ++j) {
            if (above(j)) {
                m_TriggerFired = true;
                firedNow = true;
                m_Position = 0;
                offset = j;
                m_PreviousTrigger = m_LastTrigger;
                m_LastTrigger = std::int64_t(first) + j;
                break;
            }
        }
    }
    if (m_TriggerFired) {
        const int channels = MakePoints() ? std::min(settings.channelCount, kChannels) : 0;
        for (int j = offset; j < kBlockFrames; ++j) {
            // Frame `offset` becomes the current position. A trigger at frame 1030 in the block
            // from 1000 gives offset 30, and the position ends at 20.
            const int index = m_Position + j - offset;
            if (index >= kPoints)
                break;
            for (int c = 0; c < channels; ++c)
                StorePoint(c, index, words[j * kFrameWords + ClampWord(settings.channels[c].word)], settings);
            // Every frame above the level, the firing one included, moves m_LastTrigger, so only
            // the last one in a block is compared.
            if (above(j))
                m_LastTrigger = std::int64_t(first) + j;
        }
    }
    // Compares the last triggers of this block and the previous one. Triggers at 1080 and then
    // 1680 report 600; 1000 and then 1080 are too close, so nothing is reported.
    const std::int64_t distance = m_LastTrigger - m_PreviousTrigger;
    if (distance > kTriggerBeepDistance || distance < -kTriggerBeepDistance)
        out.triggerDistance = LONG(distance < 0 ? -distance : distance);
    m_PreviousTrigger = m_LastTrigger;
    if (firedNow)
        out.triggerFired = true;
    else
        out.invalidateAll = true;
    // Before the first trigger the position stays at 0.
    if (m_TriggerFired)
        m_Position += kBlockFrames - offset;
}

void CSweep::OnSamplesReady(UINT first, SweepHost& host)
{
    for (int j = 0; j < kBlockFrames; ++j)
        host.OnFrame(first + UINT(j));
    const bool paused = host.IsPaused();

    // Read before the lock: the sampler is called without it. A block beyond the reach of a
    // 32-bit word index is never asked for (a negative index would load saved data).
    std::array<SHORT, kBlockFrames * kFrameWords> words;
    // Baseline words draw a flat line when paused, when the read fails, or when the block's word
    // index would pass INT_MAX.
    words.fill(kBaselineWord);
    if (!paused) {
        const std::int64_t index = std::int64_t(first) * kFrameWords;
        if (index + std::int64_t(words.size()) > INT_MAX || !host.ReadWords(INT(index), words.data(), UINT(words.size())))
            words.fill(kBaselineWord);
    }

    BlockOutcome out;
    {
        std::lock_guard lock(m_Lock);
        const SweepSettings settings = host.ReadSettings();
        if (!paused) {
            if (!settings.triggerMode)
                FreeBlock(first, words.data(), settings, out);
            else if (settings.trigger)
                TriggerBlock(first, words.data(), settings, out);
        }
        // Frames are counted even while paused. The position does not move then, so no sweep ends,
        // and the next end also reports the paused frames.
        m_FramesSinceStart += kBlockFrames;
        const int widthMs = std::clamp(settings.widthMs, 0, kMaxWidthMs);
        // The sweep ends on the first block that takes the position beyond the clamped width plus
        // kSweepTail.
        if (m_Position > widthMs + kSweepTail) {
            m_Position = 0;
            // A restart requested through RequestRestart completes only here; TakeDrawSlice
            // reports it and clears it.
            if (m_RestartPending)
                m_RestartDone = true;
            out.sweepEnded = true;
            out.sweepFrames = m_FramesSinceStart;
            m_FramesSinceStart = 0;
            m_TriggerFired = false;
        }
    }

    // Host calls use the outcome gathered under the lock and run after it is released.
    if (out.triggerDistance) {
        host.TriggerBeep();
        host.NotifyMainFrame(zave::frame::kTriggerNoticeField, *out.triggerDistance);
    }
    if (out.triggerFired)
        host.NotifyMainFrame(zave::frame::kTriggerCaptureField, 0);
    if (out.invalidateAll)
        host.InvalidateAll();
    if (out.strip)
        host.InvalidateStrip(out.stripLeft, out.stripRight);
    if (out.sweepEnded) {
        // A sweep that ends while paused (the view was narrowed) must not press Pause: that
        // press would end the pause.
        if (!paused && host.IsPauseRequested())
            host.Pause();
        host.OnSweepEnd(out.sweepFrames);
    }
}

CSweep::FrameRange CSweep::RefillRange(DWORD t, int position, DWORD origin, int widthMs, UINT recorded)
{
    // Unsigned subtraction: if t is before the position it wraps to a huge value, and the kPoints
    // cap turns that into a full buffer.
    const DWORD wanted = t - DWORD(position);  // a time before the position asks for the most
    FrameRange range;
    range.frames = std::min<DWORD>(wanted, kPoints);
    // Refill starts one width before the origin, but not below frame 0. Origin 20000 with width
    // 8000 gives 12000; origin 2000 gives 0.
    const std::int64_t start = std::int64_t(origin) - std::max(widthMs, 0);
    range.first = UINT(std::max<std::int64_t>(start, 0));
    // Frames past the recording are dropped. If the first frame is at or past its end, the count
    // is 0.
    range.frames = recorded > range.first ? std::min(range.frames, recorded - range.first) : 0;
    // The last word must stay within a positive 32-bit index.
    if ((std::int64_t(range.first) + range.frames) * kFrameWords > INT_MAX)
        range.frames = 0;
    return range;
}

void CSweep::Refill(DWORD t, SweepHost& host)
{
    int position = 0;
    DWORD origin = 0;
    int widthMs = 0;
    {
        std::lock_guard lock(m_Lock);
        // State is taken under the lock; the allocation and read then run without it.
        position = m_Position;
        origin = m_Origin;
        widthMs = std::clamp(host.ReadSettings().widthMs, 0, kMaxWidthMs);
    }
    const FrameRange range = RefillRange(t, position, origin, widthMs, host.RecordedFrames());
    if (range.frames == 0)
        return;
    std::vector<SHORT> words;
    try {
        words.resize(std::size_t(range.frames) * kFrameWords);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!host.ReadWords(INT(range.first * kFrameWords), words.data(), UINT(words.size())))
        return;

    std::lock_guard lock(m_Lock);
    // Settings are read again under the lock, so points use the current gain. Only points 0 to
    // frames−1 change; later points keep what they showed.
    const SweepSettings settings = host.ReadSettings();
    const int channels = MakePoints() ? std::min(settings.channelCount, kChannels) : 0;
    for (int c = 0; c < channels; ++c) {
        const int word = ClampWord(settings.channels[c].word);
        for (int i = 0; i < int(range.frames); ++i)
            StorePoint(c, i, words[std::size_t(i) * kFrameWords + word], settings);
    }
}

void CSweep::RequestRestart()
{
    std::lock_guard lock(m_Lock);
    m_RestartPending = true;
    // Clears an earlier completion, so only a sweep end after this request reports done.
    m_RestartDone = false;
}

void CSweep::ResetPosition()
{
    std::lock_guard lock(m_Lock);
    m_Position = 0;
}

int CSweep::GetPosition()
{
    std::lock_guard lock(m_Lock);
    return m_Position;
}

DWORD CSweep::GetOrigin()
{
    std::lock_guard lock(m_Lock);
    return m_Origin;
}

std::vector<POINT> CSweep::CopyChannel(int channel)
{
    std::lock_guard lock(m_Lock);
    if (channel < 0 || channel >= kChannels)
        return {};
    if (!m_Points.empty())
        return m_Points[channel];
    // Unallocated buffers are returned as the flat line PointAt builds.
    std::vector<POINT> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points[i] = PointAt(channel, i);
    return points;
}

CSweep::DrawSlice CSweep::TakeDrawSlice(int firstMs, int lastMs, const std::vector<int>& channels, SHORT speed)
{
    DrawSlice slice;
    std::lock_guard lock(m_Lock);
    firstMs = std::clamp(firstMs, 0, kPoints);
    int count = 0;
    const int wanted = std::max(lastMs - firstMs, 0);
    if (!channels.empty() && channels.front() >= 0 && channels.front() < kChannels) {
        const int lead = channels.front();
        count = 1;
        // Counts the lead channel's points from index 0 while x does not decrease, up to the span
        // asked for. After the first block at speed 25, points 0 to 49 reach x 122 while untouched
        // point 50 still has x 50, so the count stops at 50.
        while (count < wanted && count < kPoints && PointAt(lead, count).x >= PointAt(lead, count - 1).x)
            ++count;
        count = std::min(count, wanted);
    }
    // After a free block, speeds up to 200 widen the slice 10 ms to the left. Every call clears
    // the flag.
    if (m_Restarted && speed <= 200) {
        if (firstMs > 10)
            firstMs -= 10;
    }
    m_Restarted = false;
    // Keeps the copy inside the buffer after firstMs has moved.
    count = std::min(count, kPoints - firstMs);
    slice.firstMs = firstMs;
    for (int c : channels) {
        // Invalid channels still get an empty entry, so slice indices match the requested list.
        if (c < 0 || c >= kChannels || count <= 0) {
            slice.channels.emplace_back();
            continue;
        }
        std::vector<POINT>& points = slice.channels.emplace_back();
        if (!m_Points.empty())
            points.assign(m_Points[c].begin() + firstMs, m_Points[c].begin() + firstMs + count);
        else
            for (int i = firstMs; i < firstMs + count; ++i)
                points.push_back(PointAt(c, i));
    }
    // A finished restart is reported once, and both restart flags are cleared.
    if (m_RestartDone) {
        slice.restartDone = true;
        m_RestartDone = false;
        m_RestartPending = false;
    }
    return slice;
}
