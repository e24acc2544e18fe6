#pragma once
// What the exercise tests share: a first run of their own (fresh settings, English texts), the
// bytes of hand-made archives, and a program around a protocol that records what it is asked.

#include "zave/testing/temp_data_root.h"
#include "zave/archive.h"
#include "zave/exercise/protocol_host.h"
#include "zave/exercise/recording_device_control.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace exercise_test {

// Little-endian bytes of small numbers, one a byte.
std::string Bytes(std::initializer_list<int> values);
std::string Dword(std::uint32_t value);
// A short archived string: its length byte and its characters.
std::string Text(const std::string& text);
// The record that introduces a class in an archive (schema 1).
std::string NewClass(const std::string& name);
// A class reference to the class with that archive index.
std::string ClassRef(int index);

// The object written alone into a fresh archive.
std::string Store(const zave::CObject& object);

// A first run of its own: settings seeded afresh, the English texts loaded.
class FirstRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void SetDword(const char* name, DWORD value);
    void SetString(const char* name, const char* value);
    void DeleteValue(const char* name);

    zave::testing::TempDataRoot root;
    CRegKey settings;
};

// A next-stage dialog whose answer the test chooses; while it is open it may run what the
// modal loop would handle (the stage-end message).
class ScriptedDialog : public zave::exercise::NextStageDialog {
public:
    ScriptedDialog(int answer, std::function<void()> whileOpen) : answer_(answer), whileOpen_(std::move(whileOpen)) {}
    int DoModal() override;
    void EndDialog(int result) override { ended_ = result; }

private:
    int answer_;
    std::function<void()> whileOpen_;
    int ended_ = 0;
};

// The program around a protocol: devices recorded, stage changes and end times noted, a clock
// the test sets (read from the ramp thread too), and next-stage dialogs answered from a script.
class FakeHost : public zave::exercise::ProtocolHost {
public:
    zave::exercise::ExerciseDeviceControl& GetDeviceControl() override { return devices; }
    void AddStageChange(const std::string& name) override { stageChanges.push_back(name); }
    void SetTestEndTime() override { ++endTimes; }
    int GetDisplayedSamples() override;
    std::unique_ptr<zave::exercise::NextStageDialog> CreateNextStageDlg(UINT templateId) override;

    // The next dialogs' answers, in order; a dialog without one answers Cancel.
    void Answer(int answer, std::function<void()> whileOpen = {});
    // The clock: each read takes the next value of the list, then keeps the last one.
    void SetClock(std::vector<int> samples);

    zave::exercise::RecordingDeviceControl devices;
    std::vector<std::string> stageChanges;
    std::vector<UINT> dialogTemplates;
    int endTimes = 0;

private:
    struct Answered {
        int answer;
        std::function<void()> whileOpen;
    };
    std::deque<Answered> answers_;
    std::mutex clockMutex_;
    std::deque<int> clock_{0};
};

}  // namespace exercise_test
