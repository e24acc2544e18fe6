#pragma once
// What the exercise dialog tests share: a first run of their own (fresh data root and
// settings, English texts), message boxes that record and answer, the program around the
// protocol editor, and the driving of a modal dialog while it runs.

#include "zave/testing/temp_data_root.h"
#include "zave/docview/app.h"
#include "zave/exercise/ui/protocol_editor.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace exercise_ui_test {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void SetDword(const char* name, DWORD value);

    zave::testing::TempDataRoot root;
    CRegKey settings;
};

// Message boxes the test answers in order (IDOK when it has no answer left) and reads back.
class MessageBoxes {
public:
    zave::exercise::ui::MessageBoxFn Fn();
    void Answer(int answer) { answers_.push_back(answer); }

    std::vector<std::pair<std::string, UINT>> shown;

private:
    std::deque<int> answers_;
};

// The main frame and the document around the protocol editor: the protocol list, saved to a
// file of the data root, and units the test chooses.
class FakeEditorHost : public zave::exercise::ui::ProtocolEditorHost {
public:
    explicit FakeEditorHost(std::filesystem::path file) : file_(std::move(file)) {}

    zave::exercise::ErgoProtocolArray& GetErgoProtocols() override { return protocols; }
    void SaveProtocols() override;
    zave::exercise::ui::EditorUnits GetUnits() override { return units; }
    int EditRampProtocol() override { return ++ramps; }

    const std::filesystem::path& File() const { return file_; }

    zave::exercise::ErgoProtocolArray protocols;
    zave::exercise::ui::EditorUnits units;
    int saves = 0;
    int ramps = 0;

private:
    std::filesystem::path file_;
};

// Runs `drive` with the modal dialog once one other than `opener` is open (the next modal
// DoModal of the test, or one that `opener` opens).
void WhenModal(std::function<void(QDialog*)> drive, QDialog* opener = nullptr);

// Lets posted events (a grid's click) run.
void Settle();

// Saves the widget's picture as <test output dir>/<name>.png and returns the path.
std::filesystem::path GrabToPng(QWidget* widget, const std::string& name);

}  // namespace exercise_ui_test
