#pragma once
// Two small windows of the shell: the main frame's status bar with its blinking AutoSave
// indicator and the splash window shown over the frame at start-up.

#include "zave/docview/wnd.h"

#include <QPixmap>
#include <QStatusBar>

#include <map>

class QEvent;
class QLabel;

class CMervaneStatusBar : public QStatusBar, public CWnd {
public:
    explicit CMervaneStatusBar(QWidget* parent = nullptr);

    // Panes by their ids; the message pane is the status bar's own.
    void AddPane(UINT id, const QString& placeholder);
    void SetPaneText(UINT id, const QString& text);
    QString GetPaneText(UINT id) const;
    QLabel* GetPane(UINT id) const;
    // The indicator: a two-frame picture, the frame at `frame offset` shown.
    void AddIndicatorPane();
    QWidget* GetIndicatorPane() const { return indicator_; }

    void StartBlinking();
    void StopBlinking();
    int GetFrameOffset() const { return frameOffset_; }
    bool IsBlinking() const { return blinking_; }
    void OnTimer(UINT_PTR id) override;

private:
    friend class IndicatorPane;
    int frameOffset_ = 32;
    bool blinking_ = false;
    std::map<UINT, QLabel*> panes_;
    QWidget* indicator_ = nullptr;
    QPixmap bitmap_;
};

class CSplashWnd : public QWidget, public CWnd {
public:
    static void EnableSplashScreen(BOOL enable);
    static BOOL IsSplashScreenEnabled();
    // Shows the one splash window over the parent, unless it is disabled or already shown.
    static void ShowSplashScreen(QWidget* parent);
    // While a splash window exists, a key or a mouse button hides it and is swallowed.
    static BOOL PreTranslateAppMessage(QEvent* event);
    static CSplashWnd* GetInstance();

    void OnTimer(UINT_PTR id) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent, const QPixmap& bitmap);
    ~CSplashWnd() override;
    void HideSplashScreen();

    QPixmap bitmap_;
};
