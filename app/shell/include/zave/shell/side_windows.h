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
#include <vector>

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

// One cell of the colour palette: its id is its index in the palette's table. A left click
// chooses the fill colour, a right click the line colour; each choice goes at once to the main
// frame's active view (message 0x500), which recolours its selected annotation item.
class CColorWnd : public QWidget {
public:
    static constexpr int kSize = 16;
    CColorWnd(int id, class CColorsFrameWnd* palette);
    int GetId() const { return id_; }

protected:
    void paintEvent(class QPaintEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;

private:
    int id_;
    class CColorsFrameWnd* palette_;
};

// The floating colour palette: 4 x 4 cells under a sample of the two current choices (the
// line colour drawn 2 pixels wide around the fill colour).
class CColorsFrameWnd : public CSideWindow {
public:
    static constexpr UINT kCaption = 2084;  // "Colors"
    static constexpr UINT WM_ITEM_COLOR = 0x500;
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 130;

    explicit CColorsFrameWnd(QWidget* owner);
    CColorWnd* GetCell(int id) const;
    // A cell was clicked: the choice is kept and sent to the active view.
    void ChooseFill(int id);
    void ChooseLine(int id);
    // A double click on the caption: rolled up to the caption, then 80 x 130, alternately.
    void ToggleRolledUp();
    BOOL IsRolledUp() const { return rolledUp_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    void SendToActiveView(WPARAM which, COLORREF colour);

    std::vector<CColorWnd*> cells_;
    BOOL rolledUp_ = FALSE;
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
    // Where a description the user edited in place goes (row, new text).
    std::function<void(int, const std::string&)> onDescriptionEdited;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* bar_ = nullptr;
    QTableWidget* table_ = nullptr;
    BOOL rolledUp_ = FALSE;
    bool filling_ = false;  // rows being added are not edits
};

// A floating frame holding the properties dialog of one channel, shown and hidden by the
// buttons of a channels bar (the same button twice hides it).
template <class Dialog>
class CChannelPropertiesFrame : public CSideWindow {
public:
    // Gives the dialog the document and fills it for channel 0.
    void SetDocument(CMervaneDoc* document);
    void SelectChannel(int channel);
    // Button `button` of the bar was pressed: the frame shows with the button highlighted, or
    // hides when that button was already the one shown.
    void ShowChannelProperties(class CChannelsBar* bar, int button);
    Dialog* GetDialog() const { return dialog_; }
    std::optional<int> GetRememberedButton() const { return memory_.Remembered(); }

protected:
    CChannelPropertiesFrame(QWidget* owner, const QString& title);
    void closeEvent(class QCloseEvent* event) override;
    // Stores the dialog's label and hides the frame; the button shown, if any, is forgotten,
    // un-highlighted and answered.
    std::optional<int> CloseAndForget(class QCloseEvent* event);

    Dialog* dialog_ = nullptr;

private:
    void Highlight(int button, bool on);

    ChannelButtonMemory memory_;
    class CChannelsBar* bar_ = nullptr;
};

class CChannelPropertiesDialog;
class CStaticChannelsProperties;
extern template class CChannelPropertiesFrame<CChannelPropertiesDialog>;
extern template class CChannelPropertiesFrame<CStaticChannelsProperties>;

// The live pane's channel properties: the properties dialog of one monitoring channel.
class CChannelsFrameWnd : public CChannelPropertiesFrame<CChannelPropertiesDialog> {
public:
    static constexpr UINT kCaption = 2069;  // "Monitoring Screen Lead"

    explicit CChannelsFrameWnd(QWidget* owner);
    // A double click on the caption rolls the frame up to its caption, and back.
    void ToggleRolledUp();
    BOOL IsRolledUp() const { return rolledUp_; }

protected:
    void closeEvent(class QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    BOOL rolledUp_ = FALSE;
};

// The review pane's channel properties (review_channels.cpp).
class CStaticChannelsFrameWnd : public CChannelPropertiesFrame<CStaticChannelsProperties> {
public:
    static constexpr UINT kCaption = 2268;
    explicit CStaticChannelsFrameWnd(QWidget* owner);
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
