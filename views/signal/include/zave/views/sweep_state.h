#pragma once
// The live sweep apart from the window that shows it: the 16 point buffers, the sweep
// position, free and trigger mode, the sweep end and the refill after a speed or gain change.
// The window owns one CSweep and plays its SweepHost: the document, the sampler and the
// screen are reached only through the host, so the rules run and are tested without a display.
//
// Threads: OnSamplesReady runs on the sampler's worker thread, everything else on the main
// thread. The sweep lock guards the buffers and the sweep state; the document also takes it
// when it replaces the monitoring protocol's descriptors. The sweep holds it only while it
// reads the host's settings (ReadSettings) and works on its own state: every other call to
// the host is made without it, so the sweep lock never meets the document's scan lock.

#include "zave/wintypes.h"
#include "zave/core/frame_messages.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// One display channel as a block needs it.
struct SweepChannel {
    int word = 0;         // word of the frame the channel draws, 0 to 15
    float gain = 0.0f;
    bool clipped = false;
};

// The channel watched for triggers.
struct SweepTrigger {
    int word = 0;
    float gain = 0.0f;
    int level = 0;
};

// What a block or a refill reads from the document and the view, under the sweep lock.
struct SweepSettings {
    std::array<SweepChannel, 16> channels{};
    int channelCount = 0;     // descriptors of the monitoring protocol, at most 16
    LONG channelHeight = 0;   // logical units
    SHORT speed = 25;         // mm/s
    int widthMs = 0;          // the view's width in ms at that speed
    bool triggerMode = false;
    std::optional<SweepTrigger> trigger;
};

class SweepHost {
public:
    virtual ~SweepHost() = default;
    // The document's per-frame hook.
    virtual void OnFrame(UINT frame) = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsPauseRequested() = 0;
    // The document's Pause command, pressed by the sweep end while a pause is requested.
    virtual void Pause() = 0;
    virtual void OnSweepEnd(DWORD frames) = 0;
    virtual void TriggerBeep() = 0;
    // A bar field of the main frame (WM_SET_BAR_FIELD with a zave::frame::BarField).
    virtual void NotifyMainFrame(WPARAM field, LPARAM value) = 0;
    // Repaint a strip between two logical x over the full height, or the whole view.
    virtual void InvalidateStrip(LONG left, LONG right) = 0;
    virtual void InvalidateAll() = 0;
    // `count` stored words from word index `index` (never negative); false when the sampler
    // could not be read.
    virtual bool ReadWords(INT index, SHORT* words, UINT count) = 0;
    // Frames recorded so far: a refill reads none past them.
    virtual UINT RecordedFrames() = 0;
    // Called with the sweep lock held: must call nothing that takes it.
    virtual SweepSettings ReadSettings() = 0;
};

class CSweep {
public:
    static constexpr int kChannels = 16;
    static constexpr int kPoints = 30000;
    static constexpr int kBlockFrames = 50;
    static constexpr int kFrameWords = 16;
    // A sweep ends at the block that takes its position past the view's width plus this.
    static constexpr int kSweepTail = 50;
    // Widest sweep the buffers hold: a sweep may run up to two blocks past the width.
    static constexpr int kMaxWidthMs = kPoints - 2 * kBlockFrames;
    // Triggers further apart than this beep and tell the main frame (kTriggerNoticeField).
    static constexpr LONG kTriggerBeepDistance = 100;
    // The strip a free-mode block repaints starts this far left of the previous block.
    static constexpr LONG kStripMargin = 300;
    // The stored word of a flat trace.
    static constexpr SHORT kBaselineWord = 1024;

    CSweep();
    CSweep(const CSweep&) = delete;
    CSweep& operator=(const CSweep&) = delete;

    std::mutex& Lock() { return m_Lock; }

    // Every buffer point i becomes (i, h/2); the sweep starts at the left edge. The buffers
    // take their memory at the first block or refill: until then they read as such points.
    void Initialize(LONG channelHeight);

    // A block of 50 frames from `first` is in the store.
    void OnSamplesReady(UINT first, SweepHost& host);
    // Recomputes the start of every buffer for acquisition time t.
    void Refill(DWORD t, SweepHost& host);

    // A restart is completed at the next sweep end and reported by the next TakeDrawSlice.
    void RequestRestart();
    void ResetPosition();
    int GetPosition();
    // Origin of the last free-mode block.
    DWORD GetOrigin();
    // A copy of channel c's buffer (tests, printing).
    std::vector<POINT> CopyChannel(int channel);

    // What the window draws for the milliseconds [firstMs, lastMs] of the channels asked for.
    struct DrawSlice {
        int firstMs = 0;
        std::vector<std::vector<POINT>> channels;  // in the order asked, `count` points each
        bool restartDone = false;                  // tell the other views (hint 5)
    };
    // Counts the drawable points from the start of the first asked channel's buffer while its
    // x does not decrease, at most lastMs - firstMs; starts 10 ms earlier after a free-mode
    // block at up to 200 mm/s; never reaches past the buffers. Clears the restart flags.
    DrawSlice TakeDrawSlice(int firstMs, int lastMs, const std::vector<int>& channels, SHORT speed);

    // The frames a refill for time t reads: from the origin less the view's width, never
    // before frame 0, at most the buffers' length, never past the last recorded frame (the
    // points beyond it keep what they showed).
    struct FrameRange {
        UINT first = 0;
        UINT frames = 0;
    };
    static FrameRange RefillRange(DWORD t, int position, DWORD origin, int widthMs, UINT recorded);

    // y of stored word w for a channel of gain g and height h: the height spans 2048 uV at
    // gain 1, centred; a clipped channel stays within 0..h.
    static LONG ScaleValue(SHORT word, float gain, LONG height, bool clipped);
    // x of `ms` milliseconds at `speed` mm/s (may be negative).
    static LONG XOfMs(std::int64_t ms, SHORT speed);
    // The width of `logicalWidth` units in ms at `speed`.
    static int WidthMsOf(LONG logicalWidth, SHORT speed);

private:
    struct BlockOutcome {
        bool strip = false;
        LONG stripLeft = 0;
        LONG stripRight = 0;
        bool invalidateAll = false;
        std::optional<LONG> triggerDistance;
        bool triggerFired = false;
        bool sweepEnded = false;
        DWORD sweepFrames = 0;
    };

    // The buffers made, of points (i, h/2), when they are not yet; false when there is no
    // memory for them (the block is then not drawn).
    bool MakePoints();
    // Point i of channel c, made or not.
    POINT PointAt(int channel, int index) const;
    void StorePoint(int channel, int index, SHORT word, const SweepSettings& settings);
    void FreeBlock(UINT first, const SHORT* words, const SweepSettings& settings, BlockOutcome& out);
    void TriggerBlock(UINT first, const SHORT* words, const SweepSettings& settings, BlockOutcome& out);

    std::mutex m_Lock;
    std::vector<std::vector<POINT>> m_Points;  // 16 x 30000 once made
    LONG m_ChannelHeight = 0;
    int m_Position = 0;
    DWORD m_Origin = 0;
    bool m_RestartPending = true;
    bool m_RestartDone = false;
    bool m_Restarted = false;
    bool m_TriggerFired = false;
    std::int64_t m_LastTrigger = 0;  // frame indexes
    std::int64_t m_PreviousTrigger = 0;
    DWORD m_FramesSinceStart = 0;
};
