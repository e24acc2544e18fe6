#pragma once
// The review pane's channel windows: the properties of one review channel, the remembered
// channel button of the floating frame, and the grid of all review channels. The rules work on
// the review channel protocol without windows; the dialogs show them and forward.

#include "zave/views/channel_properties.h"
#include "zave/wintypes.h"

#include <QDialog>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class CGlobalProtocol;
class CMervaneDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTableWidget;

// One channel of the review protocol as its properties dialog edits it.
class ReviewChannelEditor : public ChannelDescriptorEditor {
public:
    static constexpr int kGainPositions = 32;  // 0 to 8.00 in steps of 0.25
    static constexpr UINT kOneVisibleText = 2277;

    struct Fields : Shown {
        std::string input;
    };

    ReviewChannelEditor() : ChannelDescriptorEditor(kGainPositions) {}
    void SetProtocol(CGlobalProtocol* protocol) { protocol_ = protocol; }
    CGlobalProtocol* GetProtocol() const override { return protocol_; }
    // Makes `channel` the current one and answers what the dialog shows of it.
    Fields FillForChannel(int channel);
    // FALSE when the change is refused: the last visible channel stays visible.
    BOOL SetVisible(BOOL visible);

private:
    CGlobalProtocol* protocol_ = nullptr;
};

// The channel button whose properties the floating frame shows.
class ChannelButtonMemory {
public:
    struct Step {
        std::optional<int> unhighlight;
        std::optional<int> highlight;
        bool hide = false;
        bool show = false;
    };
    // A press of button `button`: the same button again hides the frame and forgets it;
    // another one moves the highlight and shows the frame when hidden.
    Step Press(int button, bool frameVisible);
    // The frame closed: the remembered button, to un-highlight, is forgotten.
    std::optional<int> Forget() { return std::exchange(remembered_, std::nullopt); }
    std::optional<int> Remembered() const { return remembered_; }

private:
    std::optional<int> remembered_;
};

// The grid of all 16 review channels: what a row shows and what OK reads back.
struct ReviewGridRow {
    int input = 0;          // shown + 1
    std::string inputName;  // read-only
    std::string label;      // read-only
    std::string gain;       // "%.1f", one of GainOptions
    BOOL visible = FALSE;
    BOOL active = FALSE;
    BOOL clipped = FALSE;
    COLORREF color = 0;
};

class ReviewChannelGrid {
public:
    static constexpr int kRows = 16;
    static constexpr UINT kCaption = 2276;
    static constexpr UINT kHeaders[7] = {2269, 2270, 2271, 2272, 2273, 2274, 2275};

    // "0.0" to "16.0" in steps of 0.5.
    static std::vector<std::string> GainOptions();
    static std::vector<ReviewGridRow> Rows(const CGlobalProtocol& protocol);
    // Gain (read as a typed number), visible, active, clipped and colour of each row go back to
    // the protocol's descriptors; inputs and labels are not touched.
    static void Apply(CGlobalProtocol& protocol, const std::vector<ReviewGridRow>& rows);
};

// The review channel properties dialog, hosted by the review channels frame.
class CStaticChannelsProperties : public QDialog {
public:
    static constexpr int kGainSlider = 1026;
    static constexpr int kColorCombo = 1025;
    static constexpr int kActive = 1023;
    static constexpr int kClipped = 1024;
    static constexpr int kVisible = 1022;
    static constexpr int kLabel = 1216;
    static constexpr int kInputName = 1215;
    static constexpr int kGainText = 1027;

    explicit CStaticChannelsProperties(QWidget* parent = nullptr);
    void SetDocument(CMervaneDoc* document);
    void FillForChannel(int channel);
    void CommitLabel();
    ReviewChannelEditor& Editor() { return editor_; }

    // The dialog lives inside its frame for the whole run: Enter and Esc do not end it (the
    // frame's own close hides both).
    void accept() override {}
    void reject() override {}

private:
    void Changed();

    CMervaneDoc* document_ = nullptr;
    ReviewChannelEditor editor_;
    bool filling_ = false;
    QSlider* gain_ = nullptr;
    QComboBox* color_ = nullptr;
    QCheckBox* active_ = nullptr;
    QCheckBox* clipped_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* input_ = nullptr;
    QLabel* gainText_ = nullptr;
};

// All review channels in one table, run modally.
class CStaticChannelsGridDialog : public QDialog {
public:
    explicit CStaticChannelsGridDialog(QWidget* parent = nullptr);
    void SetGlobalProtocol(CGlobalProtocol* protocol);
    // The rows as the table holds them now.
    std::vector<ReviewGridRow> ReadRows() const;
    void accept() override;

private:
    void FitToContent();
    CGlobalProtocol* protocol_ = nullptr;
    QTableWidget* table_ = nullptr;
};
