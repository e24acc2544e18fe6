#pragma once
// The dialogs offscreen on a SQLite test database: message boxes answered and recorded,
// pictures saved, nested modal dialogs driven, grid cells clicked.

#include "ui_test_support.h"

#include "zave/docview/app.h"

#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CGridCtrl;

namespace uitest {

class RecordingApp : public CWinApp {
public:
    int DoMessageBox(const std::string& text, UINT type) override;
    std::vector<std::string> messages;
    // The window each message stood over: the active window, which a shown box takes as parent.
    std::vector<QWidget*> shownOver;
    std::deque<int> answers;  // IDOK when empty
};

class DialogTest : public UiDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the widget, lets it lay out and saves its picture under the test's output folder;
    // returns the file's path.
    std::string Grab(QWidget* widget, const char* name);
    // Runs `drive` on the next modal dialog that opens (other than `current`), from the event
    // loop of that dialog.
    void WhenModalOpens(QWidget* current, std::function<void(QWidget*)> drive);
    // A left click on a grid cell, with the notification it posts delivered.
    void ClickCell(CGridCtrl* grid, int row, int col);
    void Settle();

    std::unique_ptr<RecordingApp> app_;
};

}  // namespace uitest
