// The review pane's channel windows: the properties of a review channel, the remembered
// channel button and the grid of all review channels.

#include "zave/shell/review_channels.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A review protocol of `count` channels, the first `visible` of them visible.
std::unique_ptr<CGlobalProtocol> ReviewProtocol(int count, int visible)
{
    // Each channel gets input V<n> and label L<n>, counting from 1, so channel 2 reads V3 and L3
    // in the grid test, and every channel starts at gain 1.
    auto lead = std::make_shared<CProtocol>();
    lead->SetSpeed(25);
    for (int i = 0; i < count; ++i) {
        auto channel = std::make_shared<CChannelDescriptor>();
        channel->SetInput("V" + std::to_string(i + 1));
        channel->SetLabel("L" + std::to_string(i + 1));
        channel->SetVisible(i < visible);
        channel->SetGain(1.0f);
        lead->AddChannelDescriptor(channel);
    }
    return std::make_unique<CGlobalProtocol>(lead.get());
}

TEST(ReviewChannelEditor, GainReachesEightAndTheLastVisibleChannelStays)
{
    auto protocol = ReviewProtocol(16, 1);
    ReviewChannelEditor editor;
    editor.SetProtocol(protocol.get());
    // FillForChannel picks the channel that the later setters and commits act on; gain 1 stands at
    // slider position 4 and shows with two decimals.
    ReviewChannelEditor::Fields fields = editor.FillForChannel(0);
    EXPECT_EQ(fields.gainPosition, 4);
    EXPECT_EQ(fields.gainText, "(x 1.00)");
    EXPECT_EQ(fields.input, "V1");

    // Position 32 gives gain 8, and a position past it still gives 8; the returned gain is also
    // written to the channel's descriptor.
    EXPECT_FLOAT_EQ(editor.SetGainPosition(32), 8.0f);
    EXPECT_FLOAT_EQ(editor.SetGainPosition(40), 8.0f);
    EXPECT_FLOAT_EQ(protocol->GetChannelDescriptor(0)->GetGain(), 8.0f);
    EXPECT_EQ(ReviewChannelEditor::GainText(8.0f), "(x 8.00)");

    // One visible channel: hiding it is refused; with a second visible it goes.
    EXPECT_FALSE(editor.SetVisible(FALSE));
    EXPECT_EQ(protocol->GetVisibleChannelCount(), 1);
    // Channel 5 is made visible first, so channel 0 may then be hidden, leaving channel 5 as the
    // only visible one.
    editor.FillForChannel(5);
    EXPECT_TRUE(editor.SetVisible(TRUE));
    editor.FillForChannel(0);
    EXPECT_TRUE(editor.SetVisible(FALSE));
    EXPECT_EQ(protocol->GetVisibleChannels(), std::vector<SHORT>{5});

    // The label is only shown: committing it as shown changes nothing.
    editor.FillForChannel(5);
    // CommitLabel returns false when the text equals the shown label and true when it writes a new
    // one.
    EXPECT_FALSE(editor.CommitLabel("L6"));
    EXPECT_TRUE(editor.CommitLabel("Other"));
    EXPECT_EQ(protocol->GetChannelDescriptor(5)->GetLabel(), "Other");
}

TEST(ChannelButtonMemory, TheSameButtonTwiceHidesTheFrameAndClearsTheHighlight)
{
    // The button is not yet showing its frame: the press highlights button 5 and shows the frame.
    ChannelButtonMemory memory;
    ChannelButtonMemory::Step step = memory.Press(5, false);
    EXPECT_EQ(step.highlight, 5);
    EXPECT_TRUE(step.show);
    EXPECT_FALSE(step.unhighlight);

    // Pressing the same button with its frame showing unhighlights it, hides the frame and leaves
    // nothing remembered.
    step = memory.Press(5, true);
    EXPECT_EQ(step.unhighlight, 5);
    EXPECT_TRUE(step.hide);
    EXPECT_FALSE(step.highlight);
    EXPECT_FALSE(memory.Remembered());

    memory.Press(3, false);
    step = memory.Press(7, true);  // the highlight moves, the frame stays
    EXPECT_EQ(step.unhighlight, 3);
    EXPECT_EQ(step.highlight, 7);
    EXPECT_FALSE(step.show || step.hide);
    // Forget hands back the button it held, here 7, and clears it.
    EXPECT_EQ(memory.Forget(), 7);
    EXPECT_FALSE(memory.Remembered());
}

TEST(ReviewChannelGrid, OkWritesGainFlagsAndColourBackButNeverInputsOrLabels)
{
    // The 33 options run from 0.0 to 16.0 in steps of 0.5, so index 5 is 2.5 and index 32 is 16.0.
    const std::vector<std::string> gains = ReviewChannelGrid::GainOptions();
    ASSERT_EQ(gains.size(), 33u);
    EXPECT_EQ(gains.front(), "0.0");
    EXPECT_EQ(gains[5], "2.5");
    EXPECT_EQ(gains.back(), "16.0");

    auto protocol = ReviewProtocol(16, 16);
    std::vector<ReviewGridRow> rows = ReviewChannelGrid::Rows(*protocol);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[2].gain, "1.0");
    EXPECT_EQ(rows[2].inputName, "V3");
    rows[2].gain = "2.5";
    rows[2].visible = FALSE;
    rows[2].clipped = TRUE;
    rows[2].color = CProtocol::ColorFromIndex(3);
    rows[2].label = "changed";
    rows[2].inputName = "changed";
    // Gain, visibility, clipping and colour are written back; the label and input edits in the row
    // are dropped, so the channel keeps L3 and V3.
    ReviewChannelGrid::Apply(*protocol, rows);
    const CChannelDescriptor* channel = protocol->GetChannelDescriptor(2);
    EXPECT_FLOAT_EQ(channel->GetGain(), 2.5f);
    EXPECT_FALSE(protocol->IsChannelVisible(2));
    EXPECT_TRUE(channel->IsClipped());
    EXPECT_EQ(channel->GetColorIndex(), 3);
    EXPECT_EQ(channel->GetLabel(), "L3");
    EXPECT_EQ(channel->GetInput(), "V3");
    // All 16 channels were visible and channel 2 was hidden, which leaves 15.
    EXPECT_EQ(protocol->GetVisibleChannelCount(), 15);
}

}  // namespace
