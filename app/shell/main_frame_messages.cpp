// The main frame's user messages and keys.

#include "zave/shell/main_frame.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/analysis/ergo_plot.h"
#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/print/ui/print_commands.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/status_splash.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace ids = zave::shell::ids;
namespace keys = zave::shell::keys;
using namespace zave::frame;
using namespace zave::shell;

namespace {

// The keyboard scan code of a Qt key: keypad keys are told apart by Qt's keypad modifier,
// whether Num Lock makes them digits or arrows.
unsigned ScanCodeOf(const QKeyEvent* event)
{
    // Whether the key came from the keypad decides between the two codes in each case below.
    const bool pad = event->modifiers().testFlag(Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Up: return pad ? keys::kPad8 : keys::kUp;
    case Qt::Key_Down: return pad ? keys::kPad2 : keys::kDown;
    case Qt::Key_Left: return pad ? keys::kPad4 : keys::kLeft;
    case Qt::Key_Right: return pad ? keys::kPad6 : keys::kRight;
    case Qt::Key_Home: return pad ? keys::kPad7 : 0x147;
    case Qt::Key_End: return pad ? keys::kPad1 : 0x14F;
    case Qt::Key_PageUp: return pad ? keys::kPad9 : 0x149;
    case Qt::Key_PageDown: return pad ? keys::kPad3 : 0x151;
    case Qt::Key_Insert: return pad ? keys::kPad0 : 0x152;
    // Clear maps to keypad 5 whether or not the keypad flag is set.
    case Qt::Key_Clear: return keys::kPad5;
    // Minus and plus keep distinct codes for the keypad and the main row.
    case Qt::Key_Minus: return pad ? keys::kPadMinus : 0x0C;
    case Qt::Key_Plus: return pad ? keys::kPadPlus : 0x0D;
    // C and Space have one code each, whatever the keypad flag says.
    case Qt::Key_C: return keys::kC;
    case Qt::Key_Space: return keys::kSpace;
    default: break;
    }
    // Keypad digits are looked up in kPad by digit, so keypad 4 gives kPad[4], which is
    // keys::kPad4.
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        static const unsigned kPad[10] = {keys::kPad0, keys::kPad1, keys::kPad2, keys::kPad3, keys::kPad4,
                                          keys::kPad5, keys::kPad6, keys::kPad7, keys::kPad8, keys::kPad9};
        const int digit = event->key() - Qt::Key_0;
        // The main row's digits: 1 to 9 are 0x02 to 0x0A, 0 is 0x0B.
        return pad ? kPad[digit] : (digit == 0 ? 0x0Bu : 0x01u + unsigned(digit));
    }
    return 0;  // a key the frame has no use for
}

// Only labels and buttons take text; any other widget type, or a null control from a failed
// lookup, is silently ignored.
void SetText(QWidget* control, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(shown);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(shown);
}

}  // namespace

// Key releases and other events return FALSE. A press of a key with no use still reaches m_Keys,
// as scan code 0.
BOOL CMainFrame::PreTranslateMessage(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return FALSE;
    return OnKeyDown(ScanCodeOf(event), event->isAutoRepeat(), event->modifiers().testFlag(Qt::ControlModifier));
}

BOOL CMainFrame::OnKeyDown(unsigned scanCode, bool autoRepeat, bool ctrl)
{
    CMervaneDoc* document = GetMervaneDoc();
    // m_Keys picks the action and whether the key is consumed, and is told whether a scan is
    // running; without a document the action is dropped, but the consumed flag is still returned.
    const KeyOutcome outcome = m_Keys.OnKeyDown(scanCode, autoRepeat, ctrl, document && document->IsScanning());
    if (!document)
        return outcome.consumed;
    switch (outcome.action) {
    case KeyAction::GainUp: document->OnGainUp(); break;
    case KeyAction::GainDown: document->OnGainDown(); break;
    case KeyAction::SpeedUp: document->OnSpeedUp(); break;
    case KeyAction::SpeedDown: document->OnSpeedDown(); break;
    case KeyAction::NextEvent: document->GoToNextEvent(); break;
    case KeyAction::PreviousEvent: document->GoToPreviousEvent(); break;
    case KeyAction::NextMark: document->GoToNextMark(); break;
    case KeyAction::PreviousMark: document->GoToPreviousMark(); break;
    case KeyAction::ChannelCommand: OnCommand(outcome.command); break;
    case KeyAction::AddMark:
        // The mark is added through m_MarkThread rather than in the key handler; the lambda holds
        // the document pointer and ignores the atomic flag it is given.
        m_MarkThread.Start([document](const std::atomic<bool>&) { document->AddMark(); });
        break;
    case KeyAction::None: break;
    }
    return outcome.consumed;
}

// Both sliders are looked up once for every message, and each message returns 0 whatever it did.
LRESULT CMainFrame::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CMervaneDoc* document = GetMervaneDoc();
    CMacSliderCtrl* slider = m_wndPositionBar ? m_wndPositionBar->GetSlider() : nullptr;
    CMacSliderCtrl* printSlider = m_wndPrintPositionBar ? m_wndPrintPositionBar->GetSlider() : nullptr;
    switch (message) {
    case WM_SET_BAR_FIELD: SetBarField(wParam, lParam); break;
    case WM_AUTOSAVE_STATE:
        // A nonzero wParam starts the stored indicator blinking, and zero stops it; lParam carries
        // the stored time either way.
        if (wParam)
            m_wndStatusBar->StartBlinking();
        else
            m_wndStatusBar->StopBlinking();
        m_wndStatusBar->SetPaneText(ids::ID_INDICATOR_STORED, QString::fromStdString(FormatElapsedTime(DWORD(lParam))));
        break;
    case WM_SET_POSITION:
        if (document)
            document->SetCurrentPosition(DWORD(lParam));
        // An open print preview shows the pages of the new position.
        if (m_PrintCommands && m_PrintCommands->GetPreview())
            m_PrintCommands->GetPreview()->Redraw();
        break;
    // lParam is the recording's length. It sets the time pane, the panel's time field (with a
    // trailing space), the range of both sliders from 0 to the length, and the exercise bar's
    // times.
    case WM_RECORDING_SIZE:
        m_wndStatusBar->SetPaneText(ids::ID_INDICATOR_TIME, QString::fromStdString(FormatElapsedTime(DWORD(lParam))));
        SetText(FindBarControl(kTimeField), FormatElapsedTime(DWORD(lParam)) + " ");
        // Both sliders are cast to QSlider so they fit one initializer list; one the frame lacks
        // is skipped.
        for (QSlider* s : {static_cast<QSlider*>(slider), static_cast<QSlider*>(printSlider)})
            if (s) {
                const QSignalBlocker quiet(s);  // a new range is no move of the user's
                s->setRange(0, int(lParam));
            }
        m_wndErgoBar->UpdateTimes(LONG(lParam));
        break;
    case WM_CHANNEL_BUTTONS: RelabelChannelButtons(wParam); break;
    // Both sliders move to the position with their signals blocked. When the main slider has a
    // range selected, the range's end follows the position.
    case WM_REVIEW_POSITION:
        if (slider) {
            const QSignalBlocker quiet(slider);
            slider->setValue(int(lParam));
            if (slider->HasRange())
                slider->SetRangeEnd(LONG(lParam));
        }
        if (printSlider) {
            const QSignalBlocker quiet(printSlider);
            printSlider->setValue(int(lParam));
        }
        break;
    case WM_STORED_TIME:
        m_wndStatusBar->SetPaneText(ids::ID_INDICATOR_STORED, QString::fromStdString(FormatElapsedTime(DWORD(lParam))));
        break;
    case WM_NEW_TAG: NewTagAt(DWORD(wParam)); break;
    // WM_REMEMBER_ZONE and WM_SET_ZONE work as a pair. For example, remembering zone 2 and then
    // setting zone (a, b) calls SetStoreZone(2, a, b). The remembered zone is then reset to -1, so
    // a second WM_SET_ZONE on its own does nothing.
    case WM_REMEMBER_ZONE: m_RememberedZone = int(wParam); break;
    case WM_SET_ZONE:
        if (m_RememberedZone >= 0 && document)
            document->SetStoreZone(m_RememberedZone, DWORD(wParam), DWORD(lParam));
        m_RememberedZone = -1;
        break;
    default: break;
    }
    return 0;
}

// The control panel is searched before the rate bar, so an id found in both returns the panel's
// control.
QWidget* CMainFrame::FindBarControl(int id) const
{
    if (m_wndControlPanel)
        if (QWidget* control = zave::docview::FindControl<QWidget>(m_wndControlPanel->GetBody(), id))
            return control;
    return m_wndRateBar ? zave::docview::FindControl<QWidget>(m_wndRateBar->GetBody(), id) : nullptr;
}

void CMainFrame::SetBarField(WPARAM code, LPARAM value)
{
    CMervaneDoc* document = GetMervaneDoc();
    // The protocol combo is looked up once, before the switch, for the cases that use it.
    auto* protocolCombo = qobject_cast<QComboBox*>(FindBarControl(ids::IDC_PROTOCOL_COMBO));
    switch (code) {
    case kPlotHeartRateField: {
        // Each heart rate is plotted, and an ST mean is added only when m_StList yields one.
        GetErgoPlot()->AddHeartRate(int(value));
        double mean = 0;
        if (m_StList.TakeMean(mean))
            GetErgoPlot()->AddST(mean);
        break;
    }
    case kPlotBeatField: GetErgoPlot()->SetBeat(DWORD(value)); break;
    case kProtocolComboField:
        if (protocolCombo) {
            // The combo is first set to the index passed in, then moved to the monitoring
            // protocol's name when that name is in the list.
            protocolCombo->setCurrentIndex(int(value));
            if (document && document->GetMonitoringProtocol()) {
                const QString name = QString::fromStdString(document->GetMonitoringProtocol()->GetProtocolName());
                if (const int at = protocolCombo->findText(name); at >= 0)
                    protocolCombo->setCurrentIndex(at);
            }
        }
        break;
    case kSpeedField: SetText(FindBarControl(kSpeedField), SpeedGainText(value)); break;
    // The panel's Time field shows the recording's length (WM_RECORDING_SIZE); the review
    // position has a field of its own (kReviewTimeField).
    case kTimeField: break;
    case kPanelListField:
        if (protocolCombo && document) {
            // The list is rebuilt from the document's channel protocols while keeping the old
            // index when it still fits. For example, index 5 in a new list of 3 falls back to 0,
            // as does -1.
            const int selected = protocolCombo->currentIndex();
            protocolCombo->clear();
            for (int i = 0; i < document->GetChannelProtocolCount(); ++i)
                protocolCombo->addItem(QString::fromStdString(document->GetChannelProtocolName(i)));
            protocolCombo->setCurrentIndex(selected >= 0 && selected < protocolCombo->count() ? selected : 0);
        }
        break;
    case kTriggerNoticeField:
        if (document && document->IsTriggerMode()) {
            auto* field = dynamic_cast<CDisplayWnd*>(FindBarControl(ids::IDC_TRIGGER_FIELD));
            const CChannelDescriptor* channel = document->GetTriggerDescriptor();
            if (field) {
                field->setText(QString::fromStdString(TriggerNoticeText(channel ? channel->GetInput() : std::string())));
                // The colour alternates on each call, so repeated notices make the field blink.
                field->SetTextColor(m_TriggerGreen ? 0x00FF00 : 0x00FFFF);
                m_TriggerGreen = !m_TriggerGreen;
            }
        }
        break;
    case kTriggerCaptureField:
        if (document)
            document->OnCapture();
        break;
    case kStageWarningField:
        // A warning moves a running test to its next stage; otherwise it acts as the start button.
        if (m_wndErgoBar->IsTestRunning())
            m_wndErgoBar->NextStage(1);
        else
            OnCommand(zave::exercise::ergo_bar::kStartButton);
        break;
    case kBeatAnimationField: m_wndRateBar->PlayBeatAnimation(); break;
    case kRateAlarmField:
        if (auto* field = dynamic_cast<CDisplayWnd*>(FindBarControl(kRateField)))
            field->SetAlarm(int(value));
        break;
    case kStageEndField: m_wndErgoBar->AutoNextStage(); break;
    case kRatePercentField: SetText(FindBarControl(kRatePercentField), PercentOfMaximumText(value)); break;
    case kReviewTimeField: SetText(FindBarControl(kReviewTimeField), ReviewTimeText(value)); break;
    case kRateField: SetText(FindBarControl(kRateField), HeartRateText(value)); break;
    case kLineFilterField: m_wndFilterBar->SetLineFilter(value != 0); break;
    case kMuscleFilterField: m_wndFilterBar->SetMuscleFilter(int(value)); break;
    // All three baseline codes share one setter, and the chosen setting travels in value.
    case kBaselineFilter005Field:
    case kBaselineFilter015Field:
    case kBaselineFilter030Field: m_wndFilterBar->SetBaselineFilter(int(value)); break;
    default: break;  // kRrIntervalField and any other code
    }
}

void CMainFrame::ShowTriggerMode(BOOL triggerMode, const std::string& channelInput)
{
    SetText(FindBarControl(ids::IDC_TRIGGER_FIELD), TriggerModeText(triggerMode != FALSE, channelInput));
}

// On a lead change with a monitoring protocol, the document's channel map is updated first, so the
// labels read the new mapping.
void CMainFrame::RelabelChannelButtons(WPARAM reason)
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    CGlobalProtocol* monitoring = document->GetMonitoringProtocol();
    CGlobalProtocol* review = document->GetReviewProtocol();
    if (reason == kLeadChanged && monitoring)
        document->UpdateChannelMap(document->GetLeadProtocolIndex());
    auto relabel = [](CChannelsBar* bar, CGlobalProtocol* protocol, int i) {
        const CChannelDescriptor* channel = protocol ? protocol->GetChannelDescriptor(i) : nullptr;
        if (!bar || !channel)
            return;
        // Each button shows the short label over the gain to two decimals, so a gain of 1 reads
        // "x1.00"; a channel the protocol lacks leaves its button as it was.
        bar->SetChannelButtonText(i,
                                  QString::fromStdString(FormatCLocale("%-s\nx%.2f", channel->GetShortLabel().c_str(),
                                                                       double(channel->GetGain()))),
                                  QString::fromStdString(channel->GetInput()));
        bar->ShowChannelButton(i, channel->IsVisible());
    };
    // The monitoring bar is relabelled only while visible, while the review bar is relabelled on
    // every call.
    for (int i = 0; i < CGlobalProtocol::kChannels; ++i) {
        if (m_wndChannelsBar && m_wndChannelsBar->isVisible())
            relabel(m_wndChannelsBar, monitoring, i);
        relabel(m_wndStaticChannelsBar, review, i);
    }
}

void CMainFrame::NewTagAt(DWORD position)
{
    // The captures window is shown before the modal dialog. A result of 1 adds the capture to both
    // the document and the list; any other result hides the window.
    m_pCapturesFrame->show();
    CNewCaptureDialog dialog(this);
    if (dialog.DoModal() == 1) {
        if (CMervaneDoc* document = GetMervaneDoc())
            document->AddCapture(dialog.m_Description, position);
        m_pCapturesFrame->AddCapture(dialog.m_Description, position);
    } else {
        m_pCapturesFrame->hide();
    }
}
