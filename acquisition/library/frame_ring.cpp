/*
 * Hands frames from the producer to one armed request. Push stores each frame, dropping the oldest
 * when the ring is full, and copies the request out as soon as enough frames are held. Arm issues
 * a ticket for a request and replaces any earlier one. Collect reports by ticket whether that
 * request was served and whether frames were dropped.
 */
#include "zave/zanthe/frame_ring.h"

#include <zave/zanthe.h>

#include <algorithm>
#include <cstring>

namespace zave::acquisition {

FrameRing::FrameRing() : slots_(new Frame[kSlots]) {}

void FrameRing::Reset()
{
    write_ = 0;
    read_ = 0;
    available_ = 0;
    destination_ = nullptr;
    requested_ = 0;
    pending_ = 0;
}

bool FrameRing::Push(const Frame& frame)
{
    slots_[write_] = frame;
    write_ = (write_ + 1) % kSlots;
    // The write index catching up with the read index means the ring is full: the oldest frame is
    // dropped, the overflow flag is set and the count stays unchanged.
    if (write_ == read_) {
        read_ = (read_ + 1) % kSlots;
        overflow_ = true;
    } else {
        ++available_;
    }

    if (requested_ == 0 || available_ < requested_)
        return false;
    // The copy wraps around. With the read index three slots before the end and 5 frames
    // requested, 3 frames come from the end and 2 from slot 0.
    const int first = std::min(requested_, kSlots - read_);
    std::memcpy(destination_, &slots_[read_], first * sizeof(Frame));
    std::memcpy(destination_ + first * kFrameWords, &slots_[0], (requested_ - first) * sizeof(Frame));
    read_ = (read_ + requested_) % kSlots;
    available_ -= requested_;
    served_ = pending_;
    pending_ = 0;
    requested_ = 0;
    destination_ = nullptr;
    return true;
}

FrameRing::Ticket FrameRing::Arm(std::int16_t* destination, int frames)
{
    // An unservable request still gets a ticket, but with no frames requested Push never serves
    // it, and Collect returns TIMEOUT.
    const bool servable = destination != nullptr && frames >= 1 && frames <= kCapacity;
    pending_ = ++lastTicket_;
    destination_ = servable ? destination : nullptr;
    requested_ = servable ? frames : 0;
    return pending_;
}

int FrameRing::Collect(Ticket ticket)
{
    const bool lost = overflow_;
    overflow_ = false;
    if (served_ == ticket)
        return lost ? DATALOST : SAMPLES_OK;
    // Only a request still pending under this ticket is withdrawn; a later Arm's request is left
    // alone.
    if (pending_ == ticket) {
        pending_ = 0;
        requested_ = 0;
        destination_ = nullptr;
    }
    return TIMEOUT;
}

}  // namespace zave::acquisition
