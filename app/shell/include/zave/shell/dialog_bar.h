#pragma once
// CDialogBar: a bar of the main frame whose body is a small form of controls (a dialog bar),
// docked beside the views or floating. Its controls carry their ids as object names; buttons
// send their ids as commands to the frame.

#include "zave/docview/wnd.h"

#include <QToolBar>

class CFrameWnd;

// Bar styles: the side a bar is docked on.
constexpr UINT CBRS_ALIGN_LEFT = 0x1000;
constexpr UINT CBRS_ALIGN_TOP = 0x2000;
constexpr UINT CBRS_ALIGN_RIGHT = 0x4000;
constexpr UINT CBRS_ALIGN_BOTTOM = 0x8000;
constexpr UINT CBRS_ALIGN_ANY = 0xF000;

class CDialogBar : public QToolBar, public CWnd {
public:
    CDialogBar();
    ~CDialogBar() override;

    // Builds the bar's controls for its template; FALSE when that failed.
    virtual BOOL Create(CFrameWnd* parent, UINT templateId, UINT style, UINT barId);
    UINT GetTemplateId() const { return templateId_; }
    QWidget* GetBody() const { return body_; }
    CFrameWnd* GetFrame() const { return frame_; }

    // The frame's commands are the bar's buttons' commands.
    BOOL OnCommand(UINT id) override;

protected:
    // Fills the body with the template's controls.
    virtual void BuildControls(QWidget* body) = 0;
    // A push button that sends its id to the frame.
    class QPushButton* AddCommandButton(QWidget* parent, int id, const QString& text);
    // A bar too long for a small screen: its body scrolls along the bar where the frame gives
    // the bar less than its length, and has it whole where there is room.
    virtual bool ScrollsItsBody() const { return false; }

private:
    QWidget* body_ = nullptr;
    CFrameWnd* frame_ = nullptr;
    UINT templateId_ = 0;
};
