#pragma once
// The program started in the test's own process: the application object with message boxes
// recorded instead of shown and the free disk space chosen by the test.

#include "zave/document/mervane_doc.h"
#include "zave/testing/temp_data_root.h"
#include "zave/registry.h"
#include "zave/shell/main_frame.h"
#include "zave/shell/mervane_app.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace shell_test {

class TestApp : public CMervaneApp {
public:
    TestApp();
    int DoMessageBox(const std::string& text, UINT type) override;
    std::uint64_t FreeTemporaryBytes() override { return freeBytes; }

    std::vector<std::string> messages;
    std::vector<UINT> messageTypes;
    std::uint64_t freeBytes = ~0ull;
    int yesNoAnswer = IDOK;  // what Yes/No (and Yes/No/Cancel) questions get
    // The answers to the next questions of any kind, in order; then yesNoAnswer again.
    std::deque<int> questionAnswers;
};

// Processes events until the condition holds; false after the time-out.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// The main menu's popup of that name ("popup_study"), a popup inside a popup, and the item of a
// command in a popup; null when there is none.
QMenu* TopMenu(CMainFrame* frame, const char* key);
QMenu* SubMenu(QMenu* menu, const char* key);
QAction* ItemOf(QMenu* menu, UINT id);
// What a user sees when the menu opens: its states refreshed.
void Open(QMenu* menu);

// Writes a value of the settings key (a text, or a DWORD) or deletes it.
void SetSetting(const char* name, const char* text);
void SetSetting(const char* name, DWORD value);
void DeleteSetting(const char* name);

class ShellFixture : public ::testing::Test {
protected:
    // A first run's operating-system question counts as answered, so start-up shows no dialog.
    ShellFixture();
    ~ShellFixture() override;
    // Runs the start-up; the frame is shown at a fixed size so pictures compare, unless the test
    // clears `fixedSize` (a frame on a screen too small for that size never gets it).
    void Start(const char* library = "ZAVE-Eng");
    void Stop();
    // Saves a picture of the frame under the test's output folder and returns its path.
    std::string Grab(const char* name);

    // Start-up moves into a folder of the data root, which goes with the fixture: the folder the
    // test began in comes back first, so later tests never run in a removed folder.
    std::filesystem::path startFolder = std::filesystem::current_path();
    zave::testing::TempDataRoot dataRoot;
    zave::testing::TempHome home;
    std::unique_ptr<TestApp> app;
    // While the fixture lives, every modal dialog the program opens (the basal blood pressures at
    // the end of start-up among them) is accepted as it appears, as the unattended run does; a
    // pressure prompt left at 0/0 gets 120/80 typed in first.
    std::unique_ptr<QTimer> answerDialogs;
    // Called with each modal dialog just before it is answered.
    std::function<void(QWidget*)> seeDialog;
    CMainFrame* frame = nullptr;
    CMervaneDoc* document = nullptr;
    bool fixedSize = true;
};

}  // namespace shell_test
