#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using zave::draw::Primitive;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

namespace {

CFont Arial(int height, int escapement = 0)
{
    CFont font;
    font.CreateFont(height, FW_NORMAL, "Arial", escapement);
    return font;
}

// A printer page in hundredths of a millimetre, y upwards, one device pixel per unit so
// rounding stays out of the figures.
struct Page {
    Recorder recorder{Recorder::Printer(2540)};
    CDC dc{recorder};
    Page() { dc.SetMapMode(MM_HIMETRIC); }
};

}  // namespace

TEST(Text, NegativeHeightIsTheCharacterHeightAndPositiveTheCell)
{
    Page page;
    TEXTMETRIC tm;
    page.dc.SelectObject(Arial(-423));
    page.dc.GetTextMetrics(&tm);
    EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 423, 1);
    EXPECT_GT(tm.tmInternalLeading, 0);
    EXPECT_EQ(page.dc.GetTextExtent("Text").cy, tm.tmHeight);

    page.dc.SelectObject(Arial(423));
    page.dc.GetTextMetrics(&tm);
    EXPECT_NEAR(tm.tmHeight, 423, 1);
    EXPECT_NEAR(tm.tmAscent + tm.tmDescent, 423, 1);
}

// Fonts grow with the vertical scale; widths come back through the horizontal one, so a
// mapping twice as wide makes the same text half as many logical units wide.
TEST(Text, ExtentsFollowTheMappingOfEachAxis)
{
    Recorder recorder;
    CDC dc(recorder);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10000, -19000);
    dc.SetViewportExt(960, 500);
    dc.SelectObject(Arial(-250));
    const SIZE narrow = dc.GetTextExtent(" 800 ms ");
    dc.SetViewportExt(1920, 500);
    const SIZE wide = dc.GetTextExtent(" 800 ms ");
    EXPECT_EQ(narrow.cy, wide.cy);
    EXPECT_NEAR(narrow.cx, 2 * wide.cx, 2);

    // The stock label font is sized in pixels: its extent in units follows the scale.
    dc.SelectStockObject(ANSI_VAR_FONT);
    const SIZE label = dc.GetTextExtent("X");
    EXPECT_NEAR(label.cy, 13 * 19000 / 500, 1);
}

TEST(Text, TextOutPlacesTheCellByTheAlignmentWhateverWayYGrows)
{
    Page page;
    page.dc.SelectObject(Arial(-300));
    TEXTMETRIC tm;
    page.dc.GetTextMetrics(&tm);
    const SIZE extent = page.dc.GetTextExtent("mV");

    page.dc.TextOut(1000, -2000, "mV");
    page.dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    page.dc.TextOut(1000, -2000, "mV");
    page.dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
    page.dc.TextOut(1000, -2000, "mV");
    // On a screen mapping y grows downwards: the bottom alignment moves the cell up there too.
    page.dc.SetMapMode(MM_TEXT);
    page.dc.SetTextAlign(TA_LEFT | TA_BOTTOM);
    page.dc.SelectObject(Arial(-30));
    page.dc.TextOut(100, 200, "mV");

    const auto texts = page.recorder.OfKind(PrimitiveKind::TextOut);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].lines[0].origin, (POINT{1000, -2000}));
    EXPECT_EQ(texts[0].lines[0].text, "mV");
    EXPECT_EQ(texts[0].lines[0].width, extent.cx);
    EXPECT_NEAR(texts[1].lines[0].origin.x, 1000 - extent.cx, 1);
    EXPECT_NEAR(texts[1].lines[0].origin.y, -2000 + tm.tmAscent, 1);
    EXPECT_NEAR(texts[2].lines[0].origin.x, 1000 - extent.cx / 2, 1);
    EXPECT_NEAR(texts[2].lines[0].origin.y, -2000 + extent.cy, 1);
    EXPECT_LT(texts[3].lines[0].origin.y, 200);
    EXPECT_EQ(texts[0].bkMode, OPAQUE);
}

TEST(Text, TurnedTextTurnsAboutItsReferencePoint)
{
    Page page;
    page.dc.SelectObject(Arial(-300, -900));  // reading downwards, as the page's side labels
    page.dc.SetTextAlign(TA_RIGHT | TA_TOP);
    const SIZE extent = page.dc.GetTextExtent("Lead");
    page.dc.TextOut(5000, -5000, "Lead");
    const Primitive text = page.recorder.OfKind(PrimitiveKind::TextOut).at(0);
    // The line's start lies above the reference point by the text's length.
    EXPECT_NEAR(text.lines[0].origin.x, 5000, 1);
    EXPECT_NEAR(text.lines[0].origin.y, -5000 + extent.cx, 1);
}

TEST(Text, DrawTextBreaksWordsAndStacksLinesDownThePage)
{
    Page page;
    page.dc.SelectObject(Arial(-423));
    const std::string text = "Sinus rhythm with normal axis and no significant ST changes";
    const SIZE whole = page.dc.GetTextExtent(text);
    RECT rect{1000, -1000, 1000 + whole.cx / 3, -20000};
    const int height = page.dc.DrawText(text, &rect, DT_WORDBREAK);

    const Primitive drawn = page.recorder.OfKind(PrimitiveKind::DrawText).at(0);
    ASSERT_GE(drawn.lines.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < drawn.lines.size(); ++i) {
        const auto& line = drawn.lines[i];
        EXPECT_LE(line.width, rect.right - rect.left) << line.text;
        EXPECT_EQ(line.origin.x, 1000);
        EXPECT_EQ(line.origin.y, -1000 - LONG(i) * drawn.lineHeight);
        joined += (i ? " " : "") + line.text;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(height, int(drawn.lines.size()) * drawn.lineHeight);

    // The same call with DT_CALCRECT draws nothing and lowers the rectangle to the text.
    RECT calc{1000, -1000, 1000 + whole.cx / 3, -1000};
    EXPECT_EQ(page.dc.DrawText(text, &calc, DT_WORDBREAK | DT_CALCRECT), height);
    EXPECT_EQ(calc.bottom, -1000 - height);
    EXPECT_LE(calc.right, rect.right);
    EXPECT_EQ(page.recorder.OfKind(PrimitiveKind::DrawText).size(), 1u);
}

TEST(Text, SingleLineFormatsAlignCentreAndShortenWithAnEllipsis)
{
    Recorder recorder;
    CDC dc(recorder);  // a grid cell on the screen, y downwards
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    const SIZE size = dc.GetTextExtent("Name");
    struct Case {
        UINT format;
        LONG x;
        LONG y;
    };
    const RECT cell{10, 20, 110, 60};
    const Case cases[] = {
        {DT_SINGLELINE, 10, 20},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 110 - size.cx, 60 - size.cy},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 60 - size.cx / 2, 40 - size.cy / 2},
        // Vertical placement applies to single lines only.
        {DT_VCENTER, 10, 20},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        RECT r = cell;
        dc.DrawText("Name", &r, c.format);
        const Primitive p = recorder.Primitives().at(0);
        EXPECT_NEAR(p.lines[0].origin.x, c.x, 1) << c.format;
        EXPECT_NEAR(p.lines[0].origin.y, c.y, 1) << c.format;
    }

    recorder.Clear();
    RECT narrow{0, 0, 60, 20};
    dc.DrawText("A long patient name", &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    const Primitive p = recorder.Primitives().at(0);
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_LE(p.lines[0].width, 60);
    EXPECT_EQ(p.lines[0].text.substr(p.lines[0].text.size() - 3), "...");
    EXPECT_EQ(p.lines[0].text.rfind("A lo", 0), 0u);
    EXPECT_EQ(p.text, "A long patient name");
}

TEST(Text, PrefixesAndLineBreaks)
{
    Recorder recorder;
    CDC dc(recorder);
    RECT r{0, 0, 1000, 1000};
    dc.DrawText("&File && Print", &r, DT_SINGLELINE);
    dc.DrawText("&File", &r, DT_SINGLELINE | DT_NOPREFIX);
    dc.DrawText("one\r\ntwo\nthree", &r, 0);
    dc.DrawText("one\ntwo", &r, DT_SINGLELINE);
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{"File & Print", "&File", "one", "two", "three", "onetwo"}));
}
