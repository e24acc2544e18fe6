#pragma once
// The four floating windows of the main frame: colours, tags, and the channel properties of
// the live and the review pane. They are made hidden with the frame, hidden (never destroyed)
// when closed, and shown from their buttons and menu commands.

#include "zave/docview/wnd.h"

#include <QWidget>

#include <string>

class CMervaneDoc;
class QTableWidget;

class CSideWindow : public QWidget, public CWnd {
public:
    CSideWindow(QWidget* owner, const QString& title);

protected:
    // Closing only hides the window.
    void closeEvent(class QCloseEvent* event) override;
};

class CColorsFrameWnd : public CSideWindow {
public:
    explicit CColorsFrameWnd(QWidget* owner);
};

class CCapturesFrameWnd : public CSideWindow {
public:
    explicit CCapturesFrameWnd(QWidget* owner);
    void AddCapture(const std::string& description, DWORD position);
    int GetSelectedIndex() const;
    void DeleteSelected();
    int GetCount() const;

private:
    QTableWidget* table_ = nullptr;
};

class CChannelsFrameWnd : public CSideWindow {
public:
    explicit CChannelsFrameWnd(QWidget* owner);
    void SetDocument(CMervaneDoc* document) { document_ = document; }

private:
    CMervaneDoc* document_ = nullptr;
};

class CStaticChannelsFrameWnd : public CSideWindow {
public:
    explicit CStaticChannelsFrameWnd(QWidget* owner);
};
