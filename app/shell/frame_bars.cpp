/*
 * Builds the bodies of the frame's bars (heart rate, filters, stress test, plots, blood pressure,
 * print, channel buttons, storage) and connects them to the frame and its document. Each
 * BuildControls fills the body widget that CDialogBar::Create makes and then wraps or adds.
 * Controls get ids through SetControlId so FindControl, GetDlgItem and command binding can reach
 * them later. Button clicks go to the frame as commands. Document access goes through GetFrame and
 * a cast to CMervaneDoc or CMainFrame, and does nothing when either is missing. Rule objects
 * (rules_) and zave::shell helpers decide states, colours and values, and the bars only show them.
 */
#include "zave/shell/frame_bars.h"

#include "zave/document/mervane_doc.h"
#include "zave/core/frame_messages.h"
#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/analysis/ergo_plot.h"
#include "zave/analysis/ergo_plot_tendencies.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/shell/filter_bar_rules.h"
#include "zave/shell/frame_rules.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/main_frame.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/shell_icons.h"
#include "zave/sound.h"
#include "zave/widgets/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using zave::docview::FindControl;
using zave::docview::SetControlId;
using zave::widgets::DlgText;
using zave::widgets::ResString;

namespace {

// The default id of -1 leaves the label without a control id, so it cannot be found by id later.
QLabel* Label(QWidget* parent, const QString& text, int id = -1)
{
    auto* label = new QLabel(text, parent);
    if (id >= 0)
        SetControlId(label, id);
    return label;
}

// Makes a CDisplayWnd with its id, its starting text and its text colour. The bars use these for
// their live values.
CDisplayWnd* DisplayWindow(QWidget* parent, int id, const QString& text, COLORREF color)
{
    auto* field = new CDisplayWnd(parent);
    SetControlId(field, id);
    field->setText(text);
    field->SetTextColor(color);
    return field;
}

}  // namespace

// ---- Heart rate ------------------------------------------------------------------------------

CHeartAnimation::CHeartAnimation(QWidget* parent) : QWidget(parent)
{
    SetControlId(this, 1245);
    setFixedSize(49, 49);
    timer_ = new QTimer(this);
    timer_->setInterval(30);
    // Each 30 ms tick moves one frame on. At kFrameCount the frame goes back to 0 and the timer
    // stops, so one Play runs through the frames once and ends on the rest pose.
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        if (++frame_ >= kFrameCount) {
            frame_ = 0;
            timer_->stop();
        }
        update();
    });
}

void CHeartAnimation::Play()
{
    // Restarts from frame 0 even in the middle of a run. plays_ counts every call.
    ++plays_;
    frame_ = 0;
    timer_->start();
    update();
}

// True only while the timer runs, that is, until the last frame wraps back to 0.
BOOL CHeartAnimation::IsPlaying() const { return timer_->isActive(); }

void CHeartAnimation::paintEvent(QPaintEvent*)
{
    // The heart swells over the first half of the run and settles over the second.
    static constexpr double kScale[kFrameCount] = {0.72, 0.8, 0.9, 1.0, 0.94, 0.86, 0.8, 0.76};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The side is the smaller dimension scaled for the current frame, and the box is centred. At
    // 49 x 49, frame 0 gives int(49 * 0.72) = 35, so the box is placed at (7, 7).
    const int side = int(std::min(width(), height()) * kScale[frame_]);
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    zave::shell::ShellIcon("heart").paint(&painter, box);
}

void CRateBar::BuildControls(QWidget* body)
{
    const UINT t = GetTemplateId();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* heart = new CBitButton(body);
    SetControlId(heart, 1262);
    heart->LoadBitmaps(276, 276, 0x00FF00, 47);
    heart->SetBorder(0);
    heart->setFixedSize(49, 49);
    heart->setFocusPolicy(Qt::NoFocus);
    CDisplayWnd* rate = DisplayWindow(body, zave::frame::kRateField, QStringLiteral("000"), 0x00FF00);
    QFont big(QStringLiteral("Liberation Sans"), 45);
    rate->setFont(big);
    rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CDisplayWnd* percent = DisplayWindow(body, zave::frame::kRatePercentField, QStringLiteral("0%"), 0x009B00);
    QFont small(QStringLiteral("Liberation Sans"), 15);
    percent->setFont(small);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    animation_ = new CHeartAnimation(body);
    lead_ = new QComboBox(body);
    SetControlId(lead_, 2000);
    QObject::connect(lead_, &QComboBox::activated, this, [this](int index) { OnLeadChosen(index); });
    grid->addWidget(Label(body, DlgText(t, "label_rate", "Rate")), 0, 0);
    // The rate spans rows 0 and 1 and columns 1 and 2, so the animation sits beside it in row 1,
    // column 0.
    grid->addWidget(rate, 0, 1, 2, 2);
    grid->addWidget(animation_, 1, 0);
    grid->addWidget(heart, 2, 0);
    grid->addWidget(Label(body, DlgText(t, "label_lead", "Lead:")), 3, 0);
    grid->addWidget(lead_, 3, 1);
    grid->addWidget(percent, 3, 2);
}

void CRateBar::FillLeadCombo(CGlobalProtocol* protocol, int lead)
{
    protocol_ = protocol;
    lead_->clear();
    // With no protocol the list stays empty and the pulse rate lead is left unchanged.
    if (!protocol)
        return;
    // Fifteen names are always listed by index, so a list index equals a place in the lead table.
    for (int i = 0; i < 15; ++i)
        lead_->addItem(QString::fromStdString(protocol->GetLeadName(i)));
    const int found = lead_->findText(QString::fromStdString(protocol->GetLeadName(lead)), Qt::MatchExactly);
    // findText gives -1 when the name is absent. The list then shows no current item and the pulse
    // rate lead falls back to 0.
    lead_->setCurrentIndex(found);
    SetPulseRateLead(found >= 0 ? found : 0);
}

// The rate's lead is always named by its place in the lead table, as the list shows the leads
// and as the preference is read back: the detector, the list and the stored choice then agree.
void CRateBar::OnLeadChosen(int index)
{
    // A negative index, as for an empty list, is stored as lead 0.
    const int lead = std::max(index, 0);
    SetPulseRateLead(lead);
    auto* frame = dynamic_cast<CMainFrame*>(GetFrame());
    if (CMervaneDoc* document = frame ? frame->GetMervaneDoc() : nullptr)
        document->SetLeadFrecuency(lead);
}

void CRateBar::SelectLead(const std::string& label)
{
    int lead = 0;
    // Searches by name among the protocol's own lead count. The first match wins, and an unknown
    // name or a missing protocol selects lead 0.
    for (int i = 0; protocol_ && i < protocol_->GetLeadCount(); ++i)
        if (protocol_->GetLeadName(i) == label) {
            lead = i;
            break;
        }
    SetPulseRateLead(lead);
}

void CRateBar::SetPulseRateLead(int lead)
{
    // Only a CMainFrame takes the lead. Under any other frame the call does nothing.
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->SetPulseRateLead(lead);
}

void CRateBar::PlayBeatAnimation()
{
    // beats_ counts every beat, including beats that restart a run still playing.
    ++beats_;
    animation_->Play();
}

// ---- Filters ---------------------------------------------------------------------------------

void CFilterBar::BuildControls(QWidget* body)
{
    const UINT t = GetTemplateId();
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(4, 0, 4, 0);
    auto* group = new QGroupBox(body);
    outer->addWidget(group);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(Label(group, DlgText(t, "label_filters", "Filters:")));
    // Each checkbox's id equals its command id, so the click handler below can send the id it
    // reads back.
    line_ = new QCheckBox(DlgText(t, 32884, "Line"), group);
    SetControlId(line_, 32884);
    muscle_ = new QCheckBox(DlgText(t, 32885, "Muscle"), group);
    SetControlId(muscle_, 32885);
    row->addWidget(line_);
    row->addWidget(muscle_);
    row->addSpacing(12);
    row->addWidget(Label(group, DlgText(t, "label_baseline", "Baseline:")));
    const char* texts[3] = {"0.05", "0.15", "0.30"};
    for (int i = 0; i < 3; ++i) {
        // The three baseline buttons take ids 32888 to 32890 in the order of texts, which is the
        // order BaselineButton and BaselineFromButtons index.
        baseline_[i] = new QRadioButton(DlgText(t, 32888 + i, texts[i]), group);
        SetControlId(baseline_[i], 32888 + i);
        row->addWidget(baseline_[i]);
    }
    // Button 186 has its caption only in the language library's template.
    QPushButton* extra = AddCommandButton(group, 186, DlgText(t, 186, ""));
    // The fallback caption is empty, so the button is hidden unless the template gives it a
    // caption.
    extra->setVisible(!extra->text().isEmpty());
    row->addWidget(extra);
    // The buttons are the document's filter commands; the bar only shows their state.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{line_, muscle_, baseline_[0], baseline_[1],
                                                                           baseline_[2]}) {
        const UINT id = UINT(zave::docview::GetControlId(button));
        // Clicks go through CDialogBar::OnCommand, which returns FALSE and sends nothing when the
        // bar has no frame.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

void CFilterBar::SetLineFilter(int value) { line_->setChecked(zave::shell::LineFilterTicked(value)); }
void CFilterBar::SetMuscleFilter(int value) { muscle_->setChecked(zave::shell::MuscleFilterTicked(value)); }

void CFilterBar::SetBaselineFilter(int value)
{
    const std::optional<int> button = zave::shell::BaselineButton(value);
    // A value with no matching button leaves all three buttons as they were.
    if (!button)
        return;
    for (int i = 0; i < 3; ++i) {
        // Exclusivity is turned off while setting so the checked button can be cleared directly,
        // and turned back on so user clicks stay exclusive.
        baseline_[i]->setAutoExclusive(false);
        baseline_[i]->setChecked(i == *button);
        baseline_[i]->setAutoExclusive(true);
    }
}

BOOL CFilterBar::IsLineFilterOn() const { return line_->isChecked(); }
BOOL CFilterBar::IsMuscleFilterOn() const { return muscle_->isChecked(); }

int CFilterBar::GetBaselineFilter() const
{
    return zave::shell::BaselineFromButtons(
        {baseline_[0]->isChecked(), baseline_[1]->isChecked(), baseline_[2]->isChecked()});
}

// A value missing from the settings shows as the document starts it, so bar and document agree.
void CFilterBar::LoadSettings()
{
    auto* document = GetFrame() ? dynamic_cast<CMervaneDoc*>(GetFrame()->GetActiveDocument()) : nullptr;
    // Without a CMervaneDoc nothing is read, and the bar keeps its current state.
    if (!document)
        return;
    CRegKey key;
    document->OpenSettingsKey(key);
    auto read = [&key](const char* name, int missing) {
        DWORD value = 0;
        // An absent value or a failed query both give the default passed in.
        return key.QueryDWORDValue(name, value) == ERROR_SUCCESS ? int(value) : missing;
    };
    SetBaselineFilter(read("FilterBaseLine", zave::shell::kDefaultBaselineFilter));
    SetLineFilter(read("FilterL", zave::shell::kDefaultLineFilter));
    SetMuscleFilter(read("FilterM", zave::shell::kDefaultMuscleFilter));
}

// ---- Stress test -----------------------------------------------------------------------------

void CErgoBar::BuildControls(QWidget* body)
{
    const UINT t = GetTemplateId();
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(4, 2, 4, 2);
    auto* group = new QGroupBox(body);
    SetControlId(group, 224);
    auto* grid = new QGridLayout(group);
    namespace bar = zave::exercise::ergo_bar;
    // The status labels carry their ids so SetControlText can replace their text later. The
    // description label starts empty.
    grid->addWidget(Label(group, DlgText(t, bar::kProtocolText, "Protocol: Not Selected"), bar::kProtocolText), 0, 0,
                    1, 2);
    grid->addWidget(Label(group, DlgText(t, bar::kStageText, "Stage: Not Started"), bar::kStageText), 1, 0, 1, 2);
    grid->addWidget(Label(group, QString(), bar::kDescriptionText), 2, 0, 1, 2);
    grid->addWidget(Label(group, DlgText(t, "label_test", "Test")), 3, 0);
    grid->addWidget(DisplayWindow(group, bar::kTestClock, DlgText(t, bar::kTestClock, "00:00"), 0x00FFFF), 3, 1);
    grid->addWidget(Label(group, DlgText(t, "label_stage", "Stage")), 4, 0);
    grid->addWidget(DisplayWindow(group, bar::kStageClock, DlgText(t, bar::kStageClock, "00:00"), 0x00FFFF), 4, 1);
    grid->addWidget(AddCommandButton(group, bar::kStartButton, DlgText(t, bar::kStartButton, "Start Test")), 5, 0);
    grid->addWidget(AddCommandButton(group, bar::kNextButton, DlgText(t, bar::kNextButton, "Next")), 5, 1);
    grid->addWidget(AddCommandButton(group, bar::kCommentButton, DlgText(t, bar::kCommentButton, "Comment")), 6, 0);
    const QString subjective = DlgText(t, bar::kSubjectiveButton, "Subjective Capacity");
    grid->addWidget(AddCommandButton(group, bar::kSubjectiveButton, subjective), 6, 1);
    outer->addWidget(group);
}

CErgoBar::CErgoBar() : rules_(*this, *this) {}

CErgoBar::~CErgoBar() = default;

CMervaneDoc* CErgoBar::GetDocument() const
{
    // Null when there is no frame or when the active document is not a CMervaneDoc. Every caller
    // below checks for null.
    return GetFrame() ? dynamic_cast<CMervaneDoc*>(GetFrame()->GetActiveDocument()) : nullptr;
}

void CErgoBar::SetProtocol(CErgoProtocol* protocol)
{
    // The host is set only when both a protocol and a document exist. rules_ is given the protocol
    // even when it is null.
    if (protocol) {
        if (CMervaneDoc* document = GetDocument())
            protocol->SetHost(document);
    }
    rules_.SetProtocol(protocol);
}

void CErgoBar::SetControlText(int id, const std::string& text)
{
    // Looks for a label first and then a button. An id that matches neither is ignored.
    if (auto* label = FindControl<QLabel>(GetBody(), id))
        label->setText(QString::fromStdString(text));
    else if (auto* button = FindControl<QPushButton>(GetBody(), id))
        button->setText(QString::fromStdString(text));
}

void CErgoBar::EnableControl(int id, bool enable)
{
    if (QWidget* control = FindControl(GetBody(), id))
        control->setEnabled(enable);
}

UINT CErgoBar::GetCurrentTime()
{
    CMervaneDoc* document = GetDocument();
    // Gives 0 when there is no document.
    return document ? UINT(document->GetCurrentTime()) : 0;
}

std::optional<zave::exercise::ui::BasalValues> CErgoBar::AskBasalPressures(const std::string& title)
{
    zave::exercise::ui::BasalDocumentValues values;
    // Without a document the dialog opens with default values and no positions ticked.
    if (CMervaneDoc* document = GetDocument()) {
        values.hasBasalPressures = document->HasBasalPressures();
        values.values = document->GetBasalPressures();
        values.positions = GetBasalPositions();
    }
    auto dialog = std::make_unique<CBloodPresureBasal>(values, GetFrame());
    dialog->SetTitle(title);
    // Cancelling gives nullopt. Only IDOK returns the dialog's values.
    if (dialog->DoModal() != IDOK)
        return std::nullopt;
    return dialog->GetValues();
}

std::optional<std::pair<int, int>> CErgoBar::AskBloodPressure(const std::string& stageName)
{
    auto dialog = std::make_unique<CBloodPressure>(GetFrame());
    dialog->SetStageName(stageName);
    // The prompt stays listed while it is modal, so CloseBloodPressurePrompts can reach it. It is
    // removed however it was closed.
    m_OpenPrompts.push_back(dialog.get());
    const int answer = dialog->DoModal();
    std::erase(m_OpenPrompts, dialog.get());
    if (answer != IDOK)
        return std::nullopt;
    return std::pair{dialog->GetSystolic(), dialog->GetDiastolic()};
}

std::vector<zave::exercise::ui::TypedPressure> CErgoBar::CloseBloodPressurePrompts()
{
    // Each prompt's own loop returns it to its asker, which finds it settled already; it is no
    // longer counted as open meanwhile.
    std::vector<zave::exercise::ui::TypedPressure> typed;
    for (CBloodPressure* prompt : std::exchange(m_OpenPrompts, {})) {
        // Each typed value is read before reject closes the prompt, in the order the prompts were
        // opened.
        typed.push_back(prompt->GetTyped());
        prompt->reject();
    }
    return typed;
}

void CErgoBar::TellUser(const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

zave::exercise::ui::BasalPositions CErgoBar::GetBasalPositions()
{
    CMervaneDoc* document = GetDocument();
    if (!document)
        return {};
    // Each position counts as chosen when the document's value for it is nonzero.
    return {document->GetBasalAcostado() != 0, document->GetBasalSentado() != 0, document->GetBasalParado() != 0};
}

void CErgoBar::SetBasalPressures(const zave::exercise::ui::BasalValues& values)
{
    if (CMervaneDoc* document = GetDocument())
        document->SetBasalPressures(values);
}

void CErgoBar::AddPAEventAt(const zave::exercise::ui::PressureReading& r)
{
    if (CMervaneDoc* document = GetDocument())
        document->AddPAEventAt(r.systolic, r.diastolic, r.stage, r.name, r.time, r.loadText, r.mets);
}

void CErgoBar::AddStageChangeAt(const std::string& name, int time)
{
    if (CMervaneDoc* document = GetDocument())
        document->AddStageChangeAt(name, time);
}

float CErgoBar::GetWeight()
{
    CMervaneDoc* document = GetDocument();
    return document ? document->GetWeight() : 0.0f;
}

bool CErgoBar::GetAutoPrintNextStage()
{
    CMervaneDoc* document = GetDocument();
    return document && document->GetAutoPrintNextStage();
}

void CErgoBar::SendPrintCommand()
{
    // Without a frame the print command is not sent.
    if (GetFrame())
        GetFrame()->OnCommand(zave::exercise::ergo_bar::kPrintCommand);
}

void CErgoBar::StopExerciseDevices()
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->OnStopDevices();
}

void CErgoBar::ResendBicycleLoad()
{
    if (CMervaneDoc* document = GetDocument())
        document->GetExerciseDevice()->ResendBicycleLoad(TRUE);
}

void CErgoBar::SetTestEndTime()
{
    if (CMervaneDoc* document = GetDocument())
        document->SetTestEndTime();
}

// The recovery counter is the setting itself.
int CErgoBar::GetRecoveryNumber() { return zave::exercise::ergo_bar::ReadRecoveryNumber(); }
void CErgoBar::SetRecoveryNumber(int number) { zave::exercise::ergo_bar::WriteRecoveryNumber(number); }

// Each period of recovery lasts its own number's duration: every protocol of the frame takes it,
// not only the running one, so the next test starts with the durations the settings give.
void CErgoBar::AddRecoveryStages()
{
    // Without a CMainFrame, only this bar's protocol gets a recovery stage, if it has one.
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->AddRecoveryStages();
    else if (CErgoProtocol* protocol = GetProtocol())
        protocol->AddRecoveryStage();
}

// The sampler's worker thread: queued for the frame, so the tick never waits on the dialogs
// the frame opens for it.
void CErgoBar::SendTimingMessage(WPARAM code)
{
    // The code travels as the message's wParam. Without a frame nothing is posted.
    if (CFrameWnd* frame = GetFrame())
        frame->PostUserMessage(zave::frame::WM_SET_BAR_FIELD, code, 0);
}

// ---- Plot and trends -------------------------------------------------------------------------

void CErgoPlotBar::BuildControls(QWidget* body)
{
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero margins let the plot fill the whole body.
    plot_ = new CErgoPlot(host_, body);
    layout->addWidget(plot_);
}

void CErgoPlotTendenciesBar::BuildControls(QWidget* body)
{
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    tendencies_ = new CErgoPlotTendencies(host_, body);
    layout->addWidget(tendencies_);
}

// ---- Blood pressure --------------------------------------------------------------------------

CPressBar::CPressBar() : rules_(*this) {}

CPressBar::~CPressBar() = default;

void CPressBar::BuildControls(QWidget* body)
{
    const UINT t = GetTemplateId();
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(4, 2, 4, 2);
    auto* group = new QGroupBox(body);
    SetControlId(group, 1418);
    auto* grid = new QGridLayout(group);
    // Each field starts in the normal colour with a minimum width of 48. Right and left alignment
    // make the two numbers meet at the slash between them.
    auto value = [&](int id, const char* text, Qt::Alignment align) {
        CDisplayWnd* field = DisplayWindow(group, id, DlgText(t, id, text), zave::exercise::ui::PressureBarRules::kNormalColour);
        field->setAlignment(align | Qt::AlignVCenter);
        field->setMinimumWidth(48);
        return field;
    };
    // The order of fields_ is the entry number used by SetFieldText and GetFieldColour: 0 and 1
    // sit on the first row, 2 and 3 on the second.
    fields_[0] = value(1385, "XXX", Qt::AlignRight);
    fields_[1] = value(1386, "XXX", Qt::AlignLeft);
    fields_[2] = value(1388, "  + XX", Qt::AlignRight);
    fields_[3] = value(1389, "+ XX", Qt::AlignLeft);
    grid->addWidget(Label(group, DlgText(t, "label_pressure", "PA:")), 0, 0);
    grid->addWidget(fields_[0], 0, 1);
    grid->addWidget(Label(group, QStringLiteral("/")), 0, 2);
    grid->addWidget(fields_[1], 0, 3);
    grid->addWidget(Label(group, QStringLiteral("mmHg")), 0, 4);
    grid->addWidget(Label(group, DlgText(t, "label_change", "Inc. o Dec.:")), 1, 0);
    grid->addWidget(fields_[2], 1, 1);
    grid->addWidget(Label(group, QStringLiteral("/")), 1, 2);
    grid->addWidget(fields_[3], 1, 3);
    grid->addWidget(Label(group, QStringLiteral("mmHg.")), 1, 4);
    blinking_ = new QCheckBox(DlgText(t, "label_alarm", "Alarm"), group);
    SetControlId(blinking_, 1421);
    beeping_ = new QCheckBox(DlgText(t, 1422, "Silens"), group);
    SetControlId(beeping_, 1422);
    grid->addWidget(blinking_, 2, 0, 1, 2);
    grid->addWidget(beeping_, 2, 3, 1, 2);
    outer->addWidget(group);
    // A click only tells rules_, which holds the alarm states.
    QObject::connect(blinking_, &QCheckBox::clicked, this, [this] { rules_.OnToggleBlinking(); });
    QObject::connect(beeping_, &QCheckBox::clicked, this, [this] { rules_.OnToggleBeeping(); });
    // OnCreate runs before SetCheckBoxes, so the boxes show the states the rules start with.
    rules_.OnCreate();
    SetCheckBoxes(rules_.IsBlinking(), rules_.IsBeeping());
}

void CPressBar::OnTimer(UINT_PTR id)
{
    rules_.OnTimer(UINT(id));
    // The colours follow the alarms even where a field's text stays as it was.
    for (int i = 0; i < 4; ++i)
        if (fields_[i])
            fields_[i]->SetTextColor(rules_.GetFieldColour(i));
}

// rules_ starts and stops its timers through these, and the ticks come back through OnTimer.
void CPressBar::SetTimer(UINT id, UINT elapseMs) { CWnd::SetTimer(id, elapseMs); }
void CPressBar::KillTimer(UINT id) { CWnd::KillTimer(id); }

void CPressBar::SetFieldText(int entry, const std::string& text)
{
    // An entry outside 0 to 3, or a field not built yet, is ignored.
    if (entry < 0 || entry > 3 || !fields_[entry])
        return;
    fields_[entry]->setText(QString::fromStdString(text));
    fields_[entry]->SetTextColor(rules_.GetFieldColour(entry));
}

void CPressBar::SetCheckBoxes(bool blinking, bool beeping)
{
    if (blinking_)
        blinking_->setChecked(blinking);
    if (beeping_)
        beeping_->setChecked(beeping);
}

void CPressBar::PlayAlarmSound() { zave::sound::PlayWave(zave::sound::kAlarmWave); }

// ---- Print bars ------------------------------------------------------------------------------

void CPrintSetupDlg::BuildControls(QWidget* body)
{
    setWindowTitle(DlgText(GetTemplateId(), "caption", "Print Setup"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(AddCommandButton(body, 1161, DlgText(GetTemplateId(), 1161, "Print Setup")));
}

void CSignalAnalysis::BuildControls(QWidget* body)
{
    const UINT t = GetTemplateId();
    auto* grid = new QGridLayout(body);
    grid->addWidget(Label(body, DlgText(t, "label_beats", "Beats:")), 0, 0);
    grid->addWidget(DisplayWindow(body, 1559, QStringLiteral("0"), 0x00FF00), 0, 1);
}

void CPrintMenuPosition::CreatePositionSlider(CFrameWnd* frame)
{
    setWindowTitle(zave::widgets::ResString(kTitle));
    slider_ = new CMacSliderCtrl(this);
    SetControlId(slider_, kSliderId);
    slider_->setFixedSize(kSliderWidth, 20);
    slider_->setPageStep(kPageSize);
    addWidget(slider_);
    // Floating, docked or shown with the preview, the bar moves the frame's document.
    connect(slider_, &QSlider::valueChanged, this, [frame](int value) {
        if (frame)
            frame->SendUserMessage(zave::frame::WM_SET_POSITION, 0, LPARAM(value));
    });
}

// ---- Channel buttons -------------------------------------------------------------------------

CChannelButton::CChannelButton(QWidget* parent) : QPushButton(parent)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    setFont(font);
}

void CChannelButton::SetHighlight(int highlight)
{
    // Any nonzero value fills the button with kHighlightColor, and zero fills it white.
    highlight_ = highlight;
    update();
}

void CChannelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The text area is inset by one pixel on each side.
    QRect area = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // The whole button but its top row and left column of pixels.
    painter.fillRect(QRect(area.topLeft(), rect().bottomRight()),
                     zave::widgets::ToQColor(highlight_ ? kHighlightColor : RGB(255, 255, 255)));
    painter.setFont(font());
    painter.setPen(zave::widgets::ToQColor(kTextColor));
    const QRect measured = painter.boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, text());
    // The text's wrapped height is measured and the top moved down by half the spare height. An
    // area 38 high holding text 12 high moves down 13.
    area.setTop(area.top() + (area.height() - measured.height()) / 2);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, text());
    if (isDown()) {
        // A pressed button gets a one-pixel frame in the palette's dark colour.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

CChannelsBar::CChannelsBar(UINT firstCommand) : firstCommand_(firstCommand) {}

BOOL CChannelsBar::Create(CFrameWnd* parent, int count)
{
    setWindowTitle(ResString(2068));
    setOrientation(Qt::Vertical);
    setMovable(false);
    body_ = new QWidget(this);
    body_->setFixedWidth(kWidth);
    body_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The body is watched so the buttons are placed again whenever its height changes.
    body_->installEventFilter(this);
    // Ids run on from firstCommand_: with 100 and a count of 3, the buttons get ids 100, 101 and
    // 102 and show A, B and C.
    for (int i = 0; i < count; ++i) {
        const UINT id = firstCommand_ + UINT(i);
        auto* button = new CChannelButton(body_);
        SetControlId(button, int(id));
        button->SetChannel(i);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(zave::widgets::ResTip(id));
        // Until the channels are labelled, each button shows its channel's letter.
        button->setText(QString(QChar(u'A' + i)));
        if (parent)
            QObject::connect(button, &QPushButton::clicked, this, [parent, id] { parent->OnCommand(id); });
        buttons_.push_back(button);
        // visible_ holds the channel indices of the shown buttons, all of them at first.
        visible_.push_back(i);
    }
    addWidget(body_);
    LayoutButtons();
    return TRUE;
}

bool CChannelsBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_ && event->type() == QEvent::Resize)
        LayoutButtons();
    return QToolBar::eventFilter(watched, event);
}

void CChannelsBar::LayoutButtons()
{
    if (!body_)
        return;
    // Places are computed for the shown buttons only. The nth place goes to the nth shown button,
    // and hidden buttons keep their old geometry.
    const std::vector<zave::shell::ButtonPlace> places =
        zave::shell::ChannelButtonPlaces(body_->height(), int(visible_.size()));
    for (std::size_t n = 0; n < places.size(); ++n)
        buttons_[std::size_t(visible_[n])]->setGeometry(0, places[n].y, kWidth, places[n].height);
}

void CChannelsBar::SetChannelButtonText(int i, const QString& text, const QString& tip)
{
    if (CChannelButton* button = GetChannelButton(i)) {
        button->setText(text);
        button->setToolTip(tip);
    }
}

void CChannelsBar::ShowChannelButton(int i, BOOL show)
{
    if (CChannelButton* button = GetChannelButton(i))
        button->setVisible(show != FALSE);
    // visible_ is rebuilt from every button, so it stays in channel order. An invalid index
    // changes nothing but the layout.
    visible_.clear();
    for (int k = 0; k < int(buttons_.size()); ++k)
        if (!buttons_[std::size_t(k)]->isHidden())
            visible_.push_back(k);
    LayoutButtons();
}

CChannelButton* CChannelsBar::GetChannelButton(int i) const
{
    // An index out of range gives null, which every caller checks.
    return i >= 0 && i < int(buttons_.size()) ? buttons_[std::size_t(i)] : nullptr;
}

// ---- store bar ---------------------------------------------------------------------------

void CStoreBar::BuildControls(QWidget* body)
{
    const UINT t = GetTemplateId();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(AddCommandButton(body, kStorageButton, ResString(kStartStorageText)));
    row->addWidget(AddCommandButton(body, kErasureButton, ResString(kStartErasureText)));
    row->addWidget(AddCommandButton(body, kResetButton, DlgText(t, kResetButton, "Reset")));
}

void CStoreBar::SetButtonText(int id, UINT text)
{
    // An id that is not a push button is ignored.
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
        button->setText(ResString(text));
}

void CStoreBar::SetEndPosition(DWORD position)
{
    // The range is kept in order. A start of 500 ended at 200 becomes start 200 and end 500.
    if (position < start_) {
        end_ = start_;
        start_ = position;
    } else {
        end_ = position;
    }
}

void CStoreBar::StartStorage(DWORD position)
{
    // The start is recorded and the button's caption switches to its end text.
    storing_ = 1;
    start_ = position;
    SetButtonText(kStorageButton, kEndStorageText);
}

void CStoreBar::EndStorage(DWORD position)
{
    storing_ = 0;
    SetEndPosition(position);
    SetButtonText(kStorageButton, kStartStorageText);
}

void CStoreBar::StartErasure(DWORD position)
{
    // Erasure uses the same start_ as storage, so starting one after the other overwrites the
    // start.
    erasing_ = 1;
    start_ = position;
    SetButtonText(kErasureButton, kEndErasureText);
}

void CStoreBar::EndErasure(DWORD position)
{
    erasing_ = 0;
    SetEndPosition(position);
    SetButtonText(kErasureButton, kStartErasureText);
}

void CStoreBar::Reset()
{
    // Both flags and the range are cleared, and both buttons get back their start captions.
    storing_ = erasing_ = 0;
    start_ = end_ = 0;
    SetButtonText(kStorageButton, kStartStorageText);
    SetButtonText(kErasureButton, kStartErasureText);
}
