#pragma once
// The ring of produced frames and the one pending request that a waiting reader armed. No
// locking here: the owner holds its ring lock around every call.

#include "zave/zanthe/frame.h"

#include <cstdint>
#include <memory>

namespace zave::acquisition {

class FrameRing {
public:
    // A full ring is told by the write position reaching the read position, so one slot stays
    // empty and the ring holds at most kCapacity frames.
    static constexpr int kSlots = 60000;
    static constexpr int kCapacity = kSlots - 1;

    using Ticket = std::uint64_t;

    FrameRing();

    // Empties the ring and withdraws the pending request; the overflow flag stays.
    void Reset();

    // Appends a frame, dropping the oldest when the ring is full, then serves the pending
    // request when enough frames are there. True when this push served it.
    bool Push(const Frame& frame);

    // Arms a request for `frames` frames into `destination`, replacing any earlier one. A
    // request the ring can never serve (no destination, fewer than 1 or more than kCapacity
    // frames) is recorded but never served.
    Ticket Arm(std::int16_t* destination, int frames);

    // The outcome of the request with this ticket once its caller stops waiting: SAMPLES_OK,
    // or DATALOST when frames were dropped since the last outcome, if it was served; otherwise
    // TIMEOUT, withdrawing it if it is still pending. Both read and clear the overflow flag.
    int Collect(Ticket ticket);

    int Available() const { return available_; }
    bool Overflowed() const { return overflow_; }

private:
    std::unique_ptr<Frame[]> slots_;
    int write_ = 0;
    int read_ = 0;
    int available_ = 0;
    bool overflow_ = false;

    std::int16_t* destination_ = nullptr;
    int requested_ = 0;  // 0: nothing to serve
    Ticket pending_ = 0;
    Ticket served_ = 0;
    Ticket lastTicket_ = 0;
};

}  // namespace zave::acquisition
