#pragma once
// The Bonte treadmill: binary frames with a CRC. Speed and grade are not acknowledged; the
// driver keeps both and sends them together in one data frame whenever either changes. A
// running treadmill that has answered its data frames since its start and then leaves one
// unanswered is frozen: that frame's command fails, so that the user is told and takes over.

#include "zave/devices/kip_treadmill.h"

#include <mutex>

// The line a driver opens its configured port with.
struct PortSettings {
    std::string portName;
    DWORD baudRate = 19200;
    DWORD parity = 0;
    DWORD dataBits = 8;
    DWORD stopBits = 0;
    DWORD flowControl = 0;
};

namespace zave::devices {
// "COM%d" of the settings value "SerialPortNumber" plus 1 (COM1 when the value is missing),
// the port the Bonte, Digistress and India treadmills are configured on.
std::string ConfiguredPortName();
// The n of a "COMn" name, 0 for any other.
int PortNumberOf(const std::string& name);
}  // namespace zave::devices

class CTreadmill_Bonte : public CKipTreadmill {
public:
    // Opens the configured port at once.
    explicit CTreadmill_Bonte(const zave::devices::DriverContext& context = {});
    ~CTreadmill_Bonte() override;

    void OnReceive(const char* data, int length) override;
    int FindPort() override;
    std::string FormatFrame(const std::string& command) override;
    // Sends nothing and returns "0": every Bonte frame goes out through its own operation.
    std::string SendFrame(const std::string& command, DWORD* written, int unused) override;
    // The values last sent: tenths of km/h and whole percent.
    float GetSpeed() override;
    float GetGrade() override;
    BOOL SetSpeed(float kmh) override;
    BOOL SetGrade(float percent) override;
    // Sends nothing: gives up the device control's automatic control of the treadmill.
    BOOL ForceGrade(float percent) override;
    BOOL Start() override;
    // Sends the stop frame and releases the port; later commands reach nothing. FALSE when the
    // treadmill is lost.
    BOOL Stop() override;
    BOOL ParseReply(KipReply* reply) override;
    std::string DeviceKind() const override { return "Bonte"; }

    // A speed of exactly 400.0 leaves the speed as it is, a grade of exactly 500.0 the grade.
    // FALSE when the treadmill is lost (this frame or an earlier one did not go out) or frozen
    // (it answered data frames since its start and left this one unanswered); TRUE also when no
    // port is held, as after a stop.
    virtual BOOL SetValues(float kmh, float percent);
    virtual void OpenPortWith(PortSettings settings);
    virtual std::string GetPortName();

private:
    // False when the treadmill is lost (a frame did not go out whole).
    bool WriteFrame(const std::string& frame);

    // Under valuesLock_: whether a reply to this data frame came (running treadmill only).
    bool DataFrameAnswered();

    std::mutex valuesLock_;  // guards the values and every frame written
    short grade_ = 1;
    short speed_ = 20;
    // Under valuesLock_, since the last start: the treadmill's first data frame was asked for an
    // answer, and whether it answers data frames.
    bool dataAnswerAsked_ = false;
    bool answersData_ = false;
};
