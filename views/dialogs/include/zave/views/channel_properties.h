#pragma once
// The properties of one channel of the monitoring screen, edited while the live view runs:
// its lead, label, colour, gain and flags, applied at once; and the trigger panel with a small
// live preview of the channel, its trigger level and the button that makes it the live view's
// trigger source. ChannelPropertiesEditor holds the rules; CChannelPropertiesDialog shows them
// inside the floating channels frame, and CChannelView draws the preview.

#include "zave/wintypes.h"
#include "zave/docview/wnd.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CChannelDescriptor;
class CColorComboBox;
class CGlobalProtocol;
class CMervaneDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The preview's picture of the recording: the last second or so of the store, never before its
// first frame.
namespace zave::scan::preview {

// The preview's logical width: the full screen is 20000 units across 800 pixels.
int LogicalWidth(int clientWidth);
// Frames the preview spans at a fixed 25 mm/s.
UINT SpannedFrames(int clientWidth);
// The frames to read from a store of `stored` frames: the last `span` of them, or all of a
// store that holds fewer. A read never starts before frame 0 (a negative index would load saved
// data over the recording).
struct FrameRange {
    UINT first = 0;
    UINT count = 0;
};
FrameRange FramesToRead(UINT stored, UINT span);
// The logical height of a stored sample word: 2048 in the middle, 4096 at the top, held to the
// preview.
int TraceY(SHORT word, float gain);
// The pixel row of the level line, from the top.
int LevelRow(int clientHeight, int level);

}  // namespace zave::scan::preview

// The edits a channel properties dialog makes to the current channel of a protocol: gain,
// flags, colour and label, each stored in the channel's descriptor at once.
class ChannelDescriptorEditor {
public:
    static constexpr float kGainStep = 0.25f;

    // What a dialog shows of the channel's descriptor.
    struct Shown {
        std::string label;
        int colorIndex = 0;
        int visible = 0;
        int active = 0;
        int clipped = 0;
        int gainPosition = 0;
        std::string gainText;  // "(x %.2f)"
    };

    // The protocol edited; none while there is no document.
    virtual CGlobalProtocol* GetProtocol() const = 0;
    int GetChannel() const { return channel_; }
    CChannelDescriptor* GetDescriptor() const;

    // The slider's position becomes the gain (held to the slider's range); answers it.
    float SetGainPosition(int position);
    void SetActive(BOOL active);
    void SetClipped(BOOL clipped);
    void SetColorIndex(int index);
    // TRUE when the label differs from the channel's and was stored.
    BOOL CommitLabel(const std::string& label);

    static std::string GainText(float gain);

protected:
    // Copies the descriptor's label, colour, flags and gain text; the gain position is the
    // caller's.
    static void Show(const CChannelDescriptor& descriptor, Shown& shown);

    // The gain slider runs from 0 to `gainPositions` quarter steps.
    explicit ChannelDescriptorEditor(int gainPositions) : gainPositions_(gainPositions) {}
    ChannelDescriptorEditor(const ChannelDescriptorEditor&) = default;
    ChannelDescriptorEditor& operator=(const ChannelDescriptorEditor&) = default;
    ~ChannelDescriptorEditor() = default;

    int channel_ = 0;

private:
    int gainPositions_;
};

// The controls a channel properties dialog hands to its editor as they change.
struct ChannelControls {
    QCheckBox* active = nullptr;
    QCheckBox* clipped = nullptr;
    QComboBox* color = nullptr;
    QSlider* gain = nullptr;
    QLabel* gainText = nullptr;
};
// A click on the active or clipped box, a chosen colour and a moved gain slider (not while
// `filling` is set) go to `editor`, and then `changed` runs; the gain text shows the new gain.
void ConnectChannelControls(QObject* context, ChannelDescriptorEditor& editor, const ChannelControls& controls,
                            const bool& filling, std::function<void()> changed);

class ChannelPropertiesEditor : public ChannelDescriptorEditor {
public:
    static constexpr int kGainPositions = 16;  // 0 to 4.00 in steps of 0.25
    static constexpr int kLevelMax = 4095;
    static constexpr UINT kOneVisibleText = 2066;

    struct Fields : Shown {
        std::vector<std::string> leads;  // the lead table, in order
        int leadIndex = -1;              // the channel's lead in it; -1 for none
        int triggerLevel = 0;
    };

    // The document's monitoring protocol is the one edited.
    void SetDocument(CMervaneDoc* document) { document_ = document; }
    CMervaneDoc* GetDocument() const { return document_; }
    CGlobalProtocol* GetProtocol() const override;

    // Makes `channel` the current one and answers what the dialog shows of it.
    Fields FillForChannel(int channel);
    // The lead at that position of the lead table becomes the channel's input and the sample
    // word it draws; false when nothing changed.
    bool SetLead(int position);
    // FALSE when refused: the last visible channel stays visible.
    BOOL SetVisible(BOOL visible);
    void SetTriggerLevel(int level);
    // The current channel becomes the live view's trigger source.
    void ActivateTrigger();

    ChannelPropertiesEditor() : ChannelDescriptorEditor(kGainPositions) {}

private:
    CMervaneDoc* document_ = nullptr;
};

// The trigger preview: a black strip with the channel's last frames and a white line at its
// trigger level, repainted every 500 ms while its panel is open.
class CChannelView : public QWidget, public CWnd {
public:
    static constexpr UINT WM_SET_LEVEL = 0x507;  // wParam the new level
    static constexpr UINT_PTR kRepaintTimer = 1;
    static constexpr UINT kRepaintMs = 500;

    explicit CChannelView(QWidget* parent = nullptr);
    void SetDocument(CMervaneDoc* document) { document_ = document; }
    // Keeps the descriptor (repainting when it changed).
    void SetDescriptor(CChannelDescriptor* descriptor);
    CChannelDescriptor* GetDescriptor() const { return descriptor_; }
    void SetLevel(int level);
    int GetLevel() const { return level_; }
    void StartTimer();
    void StopTimer();
    bool IsTimerRunning() const { return timerRunning_; }

    // WM_SET_LEVEL: the level is kept, stored as the descriptor's and shown.
    LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    CMervaneDoc* document_ = nullptr;
    CChannelDescriptor* descriptor_ = nullptr;
    int level_ = -1;
    bool timerRunning_ = false;
};

// The dialog of the channels frame (template 198, with the trigger button of template 182):
// every change reaches the monitoring protocol at once and repaints the views. Enter and Esc
// neither close it nor press a button.
class CChannelPropertiesDialog : public QDialog, public CWnd {
public:
    static constexpr UINT kTemplate = 198;
    static constexpr UINT kTriggerTemplate = 182;
    static constexpr int kLeadCombo = 1020;
    static constexpr int kLabelEdit = 1021;
    static constexpr int kVisible = 1022;
    static constexpr int kActive = 1023;
    static constexpr int kClipped = 1024;
    static constexpr int kColorCombo = 1025;
    static constexpr int kGainSlider = 1026;
    static constexpr int kGainText = 1027;
    static constexpr int kLevelSlider = 1029;
    static constexpr int kPreview = 1030;
    static constexpr int kTriggerButton = 1006;
    static constexpr int kActivateButton = 1007;
    static constexpr UINT kTriggerClosedText = 2067;  // "Trigger>>"

    explicit CChannelPropertiesDialog(QWidget* parent = nullptr);
    void SetDocument(CMervaneDoc* document);
    void FillForChannel(int channel);
    // Stores an edited label in the monitoring protocol.
    void CommitLabel();
    int IsTriggerPanelOpen() const { return triggerOpen_; }
    void SetTriggerPanel(int open);
    ChannelPropertiesEditor& Editor() { return editor_; }
    CChannelView* GetPreview() const { return preview_; }

    void accept() override {}
    void reject() override {}

private:
    void Changed();
    void OnLeadChosen(int position);

    ChannelPropertiesEditor editor_;
    bool filling_ = false;
    int triggerOpen_ = 0;
    QComboBox* lead_ = nullptr;
    QLineEdit* label_ = nullptr;
    CColorComboBox* color_ = nullptr;
    QSlider* gain_ = nullptr;
    QLabel* gainText_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QCheckBox* active_ = nullptr;
    QCheckBox* clipped_ = nullptr;
    QPushButton* trigger_ = nullptr;
    QWidget* triggerPanel_ = nullptr;
    QSlider* level_ = nullptr;
    CChannelView* preview_ = nullptr;
};
