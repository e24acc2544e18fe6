// The monitoring channel's properties: the editor's rules, the dialog driven as a user drives
// it, the trigger preview's picture, and a trigger channel chosen there making trigger mode
// sweep.

#include "zave/views/channel_properties.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/testing/document/document_fixture.h"
#include "zave/testing/views/made_up_ecg.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/views/mervane_view.h"
#include "zave/testing/document/recording_host.h"
#include "zave/core/frame_messages.h"
#include "zave/docview/wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

using document_test::DocumentFixture;
using document_test::RecordingHost;
using document_test::TestDocument;
using zave::testing::FakeSampler;
using zave::docview::FindControl;

// A study whose sampler holds `frames` made-up frames, with the frame side recorded.
class PreviewDocument : public TestDocument {
public:
    explicit PreviewDocument(UINT frames) : frames_(frames) { SetHost(&host); }
    ~PreviewDocument() override { SetHost(nullptr); }
    RecordingHost host;
    FakeSampler* sampler = nullptr;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        auto made = FakeSampler::Make(views_test::MadeUpEcg(int(frames_)));
        sampler = made.Get();
        return zave::com::ComPtr<ISampler>(sampler);
    }

private:
    UINT frames_;
};

class ChannelProperties : public DocumentFixture {
protected:
    PreviewDocument& Study(UINT frames = 4000)
    {
        auto made = std::make_unique<PreviewDocument>(frames);
        study = made.get();
        document = std::move(made);
        EXPECT_TRUE(study->OnNewDocument());
        return *study;
    }
    std::string Saved(QWidget& widget, const char* name)
    {
        const std::string path = std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png";
        widget.grab().save(QString::fromStdString(path));
        return path;
    }
    PreviewDocument* study = nullptr;
};

TEST(TriggerPreview, ReadsTheLastSpanOfTheStoreAndNeverBeforeItsFirstFrame)
{
    using namespace zave::scan::preview;
    EXPECT_EQ(LogicalWidth(100), 2500);
    EXPECT_EQ(SpannedFrames(100), 1000u);  // a 100-pixel preview spans one second at 25 mm/s
    const struct {
        UINT stored, span, first, count;
    } cases[] = {{0, 1000, 0, 0}, {300, 1000, 0, 300}, {1000, 1000, 0, 1000}, {5000, 1000, 4000, 1000}};
    for (const auto& c : cases) {
        const FrameRange range = FramesToRead(c.stored, c.span);
        EXPECT_EQ(range.first, c.first) << c.stored;
        EXPECT_EQ(range.count, c.count) << c.stored;
    }
    // The middle is 2048, the top 4096; the trace is held inside the preview.
    EXPECT_EQ(TraceY(1024, 1.0f), 2048);
    EXPECT_EQ(TraceY(1024 + 512, 1.0f), 3072);
    EXPECT_EQ(TraceY(1024 + 512, 4.0f), 4096);
    EXPECT_EQ(TraceY(0, 1.0f), 0);
    EXPECT_EQ(LevelRow(100, 400), 10);
}

TEST_F(ChannelProperties, EveryChangeReachesTheMonitoringChannelAtOnce)
{
    PreviewDocument& doc = Study();
    CGlobalProtocol* monitoring = doc.GetMonitoringProtocol();
    CChannelDescriptor* channel = monitoring->GetChannelDescriptor(2);
    channel->SetGain(3.10f);

    CChannelPropertiesDialog dialog;
    dialog.SetDocument(&doc);
    dialog.FillForChannel(2);
    auto* gain = FindControl<QSlider>(&dialog, CChannelPropertiesDialog::kGainSlider);
    auto* gainText = FindControl<QLabel>(&dialog, CChannelPropertiesDialog::kGainText);
    EXPECT_EQ(gain->value(), 12);  // 3.10 cut to a quarter step
    gain->setValue(5);
    EXPECT_FLOAT_EQ(channel->GetGain(), 1.25f);
    EXPECT_EQ(gainText->text(), QStringLiteral("(x 1.25)"));

    // The second lead of the list: its name and its sample word, and the frame relabels.
    auto* lead = FindControl<QComboBox>(&dialog, CChannelPropertiesDialog::kLeadCombo);
    ASSERT_EQ(lead->count(), CGlobalProtocol::kLeadCount);
    emit lead->activated(1);
    EXPECT_EQ(channel->GetInput(), monitoring->GetLeadName(1));
    EXPECT_EQ(channel->GetInputIndex(), 1);
    EXPECT_EQ(doc.host.notices.back(),
              (document_test::Notice{zave::frame::WM_CHANNEL_BUTTONS, zave::frame::kLeadChanged, 0}));

    // A typed label is kept once the field is left, before another channel is shown.
    auto* label = FindControl<QLineEdit>(&dialog, CChannelPropertiesDialog::kLabelEdit);
    label->setText(QStringLiteral("Lead II"));
    emit label->editingFinished();
    dialog.FillForChannel(3);
    EXPECT_EQ(channel->GetLabel(), "Lead II");

    FindControl<QComboBox>(&dialog, CChannelPropertiesDialog::kColorCombo)->setCurrentIndex(4);
    emit FindControl<QComboBox>(&dialog, CChannelPropertiesDialog::kColorCombo)->activated(4);
    EXPECT_EQ(monitoring->GetChannelDescriptor(3)->GetColorIndex(), 4);
}

TEST_F(ChannelProperties, TheLastVisibleChannelStaysVisible)
{
    PreviewDocument& doc = Study();
    CGlobalProtocol* monitoring = doc.GetMonitoringProtocol();
    const std::vector<SHORT> visible = monitoring->GetVisibleChannels();
    ASSERT_GE(visible.size(), 2u);
    for (std::size_t i = 1; i < visible.size(); ++i)
        monitoring->SetChannelVisible(visible[i], FALSE);

    CChannelPropertiesDialog dialog;
    dialog.SetDocument(&doc);
    dialog.FillForChannel(visible[0]);
    auto* box = FindControl<QCheckBox>(&dialog, CChannelPropertiesDialog::kVisible);
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(monitoring->GetVisibleChannelCount(), 1);
    ASSERT_FALSE(app.messages.empty());
    EXPECT_EQ(app.messages.back(), "At least one channel must be visible at any time");

    dialog.FillForChannel(visible[1]);
    box->click();  // a second one visible: now the first may go
    dialog.FillForChannel(visible[0]);
    box->click();
    EXPECT_EQ(monitoring->GetVisibleChannels(), std::vector<SHORT>{visible[1]});
}

// Trigger mode draws nothing until a channel is the trigger; the channel's Activate button
// makes it the trigger at the level set beside the preview, and the sweep runs.
TEST_F(ChannelProperties, ActivatingAChannelMakesTriggerModeSweep)
{
    PreviewDocument& doc = Study();
    CScanView view;
    doc.AddView(&view);
    view.resize(1200, 700);
    view.show();
    view.OnInitialUpdate();
    view.SetScreenSize(SIZE{1920, 1080});
    doc.OnTriggerMode();
    ASSERT_TRUE(doc.IsTriggerMode());
    for (UINT frame = 0; frame < 2000; frame += 50)
        view.OnSamplesReady(frame);
    EXPECT_EQ(view.GetSweepPosition(), 0) << "no trigger channel: nothing is drawn";

    CChannelPropertiesDialog dialog;
    dialog.SetDocument(&doc);
    dialog.FillForChannel(1);
    FindControl<QPushButton>(&dialog, CChannelPropertiesDialog::kTriggerButton)->click();
    EXPECT_TRUE(dialog.IsTriggerPanelOpen());
    EXPECT_TRUE(dialog.GetPreview()->IsTimerRunning());
    auto* level = FindControl<QSlider>(&dialog, CChannelPropertiesDialog::kLevelSlider);
    EXPECT_EQ(level->value(), CChannelDescriptor::kDefaultTriggerLevel);
    level->setValue(1800);  // the R waves of the made-up ECG cross it
    CChannelDescriptor* channel = doc.GetMonitoringProtocol()->GetChannelDescriptor(1);
    EXPECT_EQ(channel->GetTriggerLevel(), 1800);
    FindControl<QPushButton>(&dialog, CChannelPropertiesDialog::kActivateButton)->click();
    EXPECT_EQ(doc.GetTriggerDescriptor(), channel);
    ASSERT_FALSE(doc.host.triggerShown.empty());
    EXPECT_EQ(doc.host.triggerShown.back(), (std::pair<BOOL, std::string>{TRUE, channel->GetInput()}));

    for (UINT frame = 2000; frame < 4000; frame += 50)
        view.OnSamplesReady(frame);
    EXPECT_GT(view.GetSweepPosition(), 0) << "the sweep runs from the trigger";
    QApplication::processEvents();
    Saved(view, "trigger_mode_sweep");

    dialog.show();
    QApplication::processEvents();
    Saved(dialog, "channel_properties");
    // The preview shows the channel's trace in its colour on black.
    const COLORREF colour = CProtocol::ColorFromIndex(channel->GetColorIndex());
    const QImage preview = dialog.GetPreview()->grab().toImage();
    int traced = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            traced += preview.pixel(x, y) == qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) ? 1 : 0;
    EXPECT_GT(traced, 50);
    EXPECT_EQ(doc.sampler->NegativeReads(), 0);

    FindControl<QPushButton>(&dialog, CChannelPropertiesDialog::kTriggerButton)->click();
    EXPECT_FALSE(dialog.GetPreview()->IsTimerRunning());
    EXPECT_EQ(FindControl<QPushButton>(&dialog, CChannelPropertiesDialog::kTriggerButton)->text(),
              QStringLiteral("Trigger>>"));
}

// Fewer frames stored than the preview spans: it reads them from frame 0, never before.
TEST_F(ChannelProperties, APreviewOfAShortRecordingReadsFromFrameZero)
{
    PreviewDocument& doc = Study(300);
    CChannelView preview;
    preview.SetDocument(&doc);
    preview.SetDescriptor(doc.GetMonitoringProtocol()->GetChannelDescriptor(0));
    preview.SetLevel(400);
    preview.resize(300, 120);  // spans 3000 frames
    preview.grab();
    EXPECT_EQ(doc.sampler->NegativeReads(), 0);
    preview.SendUserMessage(CChannelView::WM_SET_LEVEL, 900, 0);
    EXPECT_EQ(preview.GetLevel(), 900);
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetChannelDescriptor(0)->GetTriggerLevel(), 900);
}

// The trigger stays on its channel when the lead list changes, whose descriptors are new.
TEST_F(ChannelProperties, TheTriggerFollowsItsChannelAcrossALeadListChange)
{
    PreviewDocument& doc = Study();
    doc.SetTriggerDescriptor(doc.GetMonitoringProtocol()->GetChannelDescriptor(4));
    ASSERT_GE(doc.GetChannelProtocolCount(), 2);
    doc.ApplyChannelProtocol(1);
    EXPECT_EQ(doc.GetTriggerDescriptor(), doc.GetMonitoringProtocol()->GetChannelDescriptor(4));
    CChannelDescriptor foreign;
    doc.SetTriggerDescriptor(&foreign);
    EXPECT_EQ(doc.GetTriggerDescriptor(), nullptr);
}

}  // namespace
