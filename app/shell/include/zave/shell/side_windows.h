#pragma once
// The four floating windows of the main frame: colours, tags, and the channel properties of
// the live and the review pane. They are made hidden with the frame, hidden (never destroyed)
// when closed, and shown from their buttons and menu commands. Beside them, the New Tag dialog
// the tag list opens.

#include "zave/docview/wnd.h"
#include "zave/shell/review_channels.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class CMervaneDoc;
class QDialog;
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

// The tag list: the tags' descriptions and times, with Add, Remove and Go To, whose commands go
// on to the main frame.
class CCapturesFrameWnd : public CSideWindow {
public:
    static constexpr UINT kAddCommand = 32825;
    static constexpr UINT kRemoveCommand = 32826;
    static constexpr UINT kGoToCommand = 32827;
    static constexpr int kListId = 108;
    static constexpr int kBarId = 110;

    explicit CCapturesFrameWnd(QWidget* owner);
    void AddCapture(const std::string& description, DWORD position);
    // -1 when no row is selected.
    int GetSelectedIndex() const;
    void DeleteSelected();
    void RemoveAll();
    int GetCount() const;
    QTableWidget* GetList() const { return table_; }
    BOOL OnCommand(UINT id) override;
    // A double click on the caption: rolled up to the caption, then 80 x 130, alternately.
    void ToggleRolledUp();
    BOOL IsRolledUp() const { return rolledUp_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* bar_ = nullptr;
    QTableWidget* table_ = nullptr;
    BOOL rolledUp_ = FALSE;
};

class CChannelsFrameWnd : public CSideWindow {
public:
    explicit CChannelsFrameWnd(QWidget* owner);
    void SetDocument(CMervaneDoc* document) { document_ = document; }

private:
    CMervaneDoc* document_ = nullptr;
};

// The review pane's channel properties (review_channels.cpp).
class CStaticChannelsFrameWnd : public CSideWindow {
public:
    static constexpr UINT kCaption = 2268;
    explicit CStaticChannelsFrameWnd(QWidget* owner);
    // Gives the dialog the document and fills it for channel 0.
    void SetDocument(CMervaneDoc* document);
    void SelectChannel(int channel);
    // Button `button` of the review bar was pressed: shows the frame with the button
    // highlighted, or hides it when that button was already the one shown.
    void ShowChannelProperties(class CChannelsBar* bar, int button);
    class CStaticChannelsProperties* GetDialog() const { return dialog_; }
    std::optional<int> GetRememberedButton() const { return memory_.Remembered(); }

protected:
    void closeEvent(class QCloseEvent* event) override;

private:
    void Highlight(int button, bool on);

    class CStaticChannelsProperties* dialog_ = nullptr;
    ChannelButtonMemory memory_;
    class CChannelsBar* bar_ = nullptr;
};

// The New Tag dialog (template 181): the description of a new tag, "" at first. IDOK or
// IDCANCEL.
class CNewCaptureDialog {
public:
    static constexpr UINT kTemplate = 181;
    static constexpr int kDescriptionEdit = 1018;
    explicit CNewCaptureDialog(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    std::string m_Description;
    // Tests: called with the dialog once it is shown.
    void SetOnShown(std::function<void(QDialog&)> onShown) { onShown_ = std::move(onShown); }

private:
    QWidget* parent_;
    std::function<void(QDialog&)> onShown_;
};
