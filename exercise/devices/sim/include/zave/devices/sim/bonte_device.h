#pragma once
// A simulated Bonte treadmill: binary frames AC 01 command ... with a CRC-16/ARC, low byte
// first. It answers each frame with a short status frame of the same command.

#include "zave/devices/sim/pty_device.h"

#include <atomic>
#include <string_view>

namespace zave::devices::sim {

class BonteDevice : public PtyDevice {
public:
    BonteDevice();
    ~BonteDevice() override;

    static unsigned Crc(std::string_view bytes);

    bool Running() const { return running_; }
    int SpeedTenths() const { return speedTenths_; }
    int Grade() const { return grade_; }
    // Whether data frames are answered too (the treadmill answers everything by default).
    void SetAnswerDataFrames(bool answer) { answerData_ = answer; }

protected:
    void Parse(std::string& received) override;

private:
    std::atomic<bool> running_{false};
    std::atomic<int> speedTenths_{-1};
    std::atomic<int> grade_{-1};
    std::atomic<bool> answerData_{true};
};

}  // namespace zave::devices::sim
