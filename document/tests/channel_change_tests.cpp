// The base of the change list's entries: its archive, its drawing frame and the strip
// position of a time.
#include "zave/document/channel_change.h"

#include "zave/draw/recorder.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

std::string Store(const zave::CObject& object)
{
    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        ar.WriteObject(&object);
        ar.Close();
    }
    return stream.Bytes();
}

// An entry with its own pen and brush that notes what it was given when it drew.
class CMarkedChange : public zave::Serial<CMarkedChange, CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CMarkedChange";
    static constexpr WORD kSchema = 1;

    CMarkedChange() = default;
    explicit CMarkedChange(DWORD time) : Serial(time)
    {
        m_Pen = CPen(PS_SOLID, 10, RGB(255, 182, 57));
        m_Brush = CBrush(RGB(255, 128, 64));
    }

    void Draw(CDC* dc) override
    {
        const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
        dc->Rectangle(x, 0, x + 50, -m_StripHeight);
        document = m_pDocument;
    }

    CMervaneDoc* document = nullptr;
};

TEST(ChannelChange, ArchivesItsTimeAfterTheClassRecord)
{
    CChannelChange change(0x01020304);
    const std::string bytes = Store(change);
    const std::string expected = Bytes({0xFF, 0xFF, 1, 0, 14, 0}) + "CChannelChange" + Bytes({4, 3, 2, 1});
    EXPECT_EQ(bytes, expected);

    zave::CArchive ar(bytes);
    auto read = ar.ReadObject<CChannelChange>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetTime(), 0x01020304u);
    EXPECT_TRUE(ar.AtEnd());
}

TEST(ChannelChange, ABaseEntryAnswersEmptyAndAppliesNothing)
{
    CChannelChange change;
    EXPECT_EQ(change.GetTime(), 0u);
    EXPECT_EQ(change.GetText(), "");
    EXPECT_EQ(change.GetSecondText(), "");
    EXPECT_EQ(change.GetValue(), 0);
    EXPECT_EQ(change.GetSecondValue(), 0);
    EXPECT_EQ(change.GetInputCount(), 0);
    change.AddInput("V1");
    EXPECT_EQ(change.GetInputCount(), 0);
    std::vector<std::shared_ptr<CChannelDescriptor>> channels;
    change.ApplyToChannels(channels);
    change.ApplyToFilters(nullptr);
    EXPECT_TRUE(channels.empty());
}

TEST(ChannelChange, ATruncatedTimeIsAnArchiveError)
{
    const std::string bytes = Bytes({0xFF, 0xFF, 1, 0, 14, 0}) + "CChannelChange" + Bytes({4, 3});
    zave::CArchive ar(bytes);
    EXPECT_THROW(ar.ReadObject<CChannelChange>(), zave::ArchiveError);
}

TEST(ChannelChange, MsToLogicalTruncatesAnUnsignedProduct)
{
    struct Case {
        DWORD ms;
        SHORT speed;
        int expected;
    };
    const Case cases[] = {
        {1000, 25, 2500},
        {1, 25, 2},  // 2.5 truncated
        {0, 50, 0},
        {0xFFFFFFFF, 25, 429496727},  // -1 ms: (2^32 - 25) / 10, far to the right
        {1000, 50, 5000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsToLogical(c.ms, c.speed), c.expected) << c.ms << " ms at " << c.speed;
    }
}

TEST(ChannelChange, DrawAtLendsItsPenAndBrushAndRestoresTheDevice)
{
    zave::draw::Recorder recorder;
    CDC dc(recorder);
    const CPen before(PS_DASH, 0, RGB(1, 2, 3));
    const CBrush beforeBrush(RGB(4, 5, 6));
    dc.SelectObject(before);
    dc.SelectObject(beforeBrush);

    CMarkedChange change(3000);
    auto* document = reinterpret_cast<CMervaneDoc*>(0x1000);
    change.DrawAt(&dc, 1000, 25, 4750, document);

    const auto& drawn = recorder.Primitives();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect.left, 5000);  // 2000 ms at 25 mm/s
    EXPECT_EQ(drawn[0].rect.bottom, -4750);
    EXPECT_EQ(drawn[0].pen, CPen(PS_SOLID, 10, RGB(255, 182, 57)));
    EXPECT_EQ(drawn[0].brush, CBrush(RGB(255, 128, 64)));
    EXPECT_EQ(change.document, document);
    EXPECT_EQ(dc.GetCurrentPen(), before);
    EXPECT_EQ(dc.GetCurrentBrush(), beforeBrush);
}

TEST(ChannelChange, AnEntryWithoutPenOrBrushDrawsWithTheDevicesOwn)
{
    // A marked change read from an archive has no drawing objects of its own.
    const std::string bytes = Bytes({0xFF, 0xFF, 1, 0, 13, 0}) + "CMarkedChange" + Bytes({0xE8, 3, 0, 0});
    zave::CArchive ar(bytes);
    auto change = ar.ReadObject<CMarkedChange>();
    ASSERT_TRUE(change);

    zave::draw::Recorder recorder;
    CDC dc(recorder);
    const CPen pen(PS_SOLID, 1, RGB(9, 9, 9));
    dc.SelectObject(pen);
    change->DrawAt(&dc, 0, 50, 100, nullptr);
    ASSERT_EQ(recorder.Primitives().size(), 1u);
    EXPECT_EQ(recorder.Primitives()[0].rect.left, 5000);
    EXPECT_EQ(recorder.Primitives()[0].pen, pen);
    EXPECT_EQ(dc.GetCurrentPen(), pen);
}

// Texts of one drawing pass: a text that meets one placed before it goes down under it, as far
// as the texts it meets on the way need; a text clear of the others stays at its place.
TEST(ChannelChange, ATextThatWouldMeetAnotherGoesDownUnderIt)
{
    ChangeLabelRows rows;
    const struct {
        RECT box;  // left, top, right, bottom: y up
        LONG top;  // where it is drawn
    } texts[] = {
        {{1000, -100, 3000, -400}, -100},   // the first stays
        {{1000, -100, 2000, -400}, -400},   // on it: under it
        {{2500, -100, 4000, -400}, -400},   // meets the first only: under it, beside the second
        {{3000, -100, 5000, -400}, -100},   // touches the first's edge only: stays
        {{-2000, -100, 1000, -400}, -100},  // ends where the first begins: stays
        {{0, -100, 6000, -400}, -700},      // across them all: under the first, then the two below
        {{8000, -250, 9000, -550}, -250},   // far to the right
    };
    for (const auto& t : texts)
        EXPECT_EQ(rows.Place(t.box), t.top) << t.box.left << ".." << t.box.right;
}

}  // namespace
