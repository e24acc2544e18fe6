// Painting through the drawing layer, checked on a recorder.

#include "fake_window.h"

#include "zave/grid/image_list.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zave::grid;
using namespace zave::grid::testing;
using zave::draw::Primitive;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

namespace {

// 3 by 3 cells with one fixed row (25 high) and one fixed column (40 wide); the others are
// 50 by 20, so the cells end at x 140 and y 65 of a 400 by 300 client area.
class GridPainting : public ::testing::Test {
protected:
    GridPainting() : grid(3, 3, 1, 1)
    {
        grid.SizeAll(50, 20);
        grid.SetColumnWidth(0, 40);
        grid.SetRowHeight(0, 25);
        // Each cell's text names its row and column, such as "r1c2", which Text() searches for.
        grid.FillTexts();
        grid.SetEditable(FALSE);
        // Read after sizing; the expected text rectangles below subtract it.
        margin = grid.GetMargin();
    }

    // Clears the recorder first, so each check sees a single paint. The default clip covers the
    // whole client area.
    void Draw(RECT clip = RECT{0, 0, 400, 300})
    {
        recorder.Clear();
        CDC dc(recorder);
        grid.OnDraw(&dc, clip);
    }

    // Returns the first DrawText whose text matches exactly, or nullptr when nothing matches.
    const Primitive* Text(const std::string& text) const
    {
        for (const Primitive& p : recorder.Primitives())
            if (p.kind == PrimitiveKind::DrawText && p.text == text)
                return &p;
        return nullptr;
    }

    // Matches the first two points in the order given, so a line drawn in the opposite direction
    // does not count.
    bool HasLine(POINT a, POINT b) const
    {
        for (const Primitive& p : recorder.OfKind(PrimitiveKind::Line))
            if (p.points[0] == a && p.points[1] == b)
                return true;
        return false;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Primitive& p : recorder.OfKind(PrimitiveKind::DrawText))
            texts.push_back(p.text);
        return texts;
    }

    TestGrid grid;
    Recorder recorder;
    int margin = 0;
};

}  // namespace

TEST_F(GridPainting, BackgroundCellsAndGridLines)
{
    grid.SetFixedBkColor(RGB(1, 1, 1));
    grid.SetTextBkColor(RGB(2, 2, 2));
    grid.SetBkColor(RGB(3, 3, 3));
    Draw();

    // The first five fills are, in order: the fixed column, the header row over the non-fixed
    // columns, the non-fixed cells, the strip right of the cells and the strip below them. The two
    // strips overlap at x 140 and above, y 65 and below.
    const auto fills = recorder.OfKind(PrimitiveKind::FillRect);
    ASSERT_GE(fills.size(), 5u);
    const std::vector<std::pair<RECT, COLORREF>> background = {
        {{0, 0, 40, 65}, RGB(1, 1, 1)},     {{40, 0, 140, 25}, RGB(1, 1, 1)}, {{40, 25, 140, 65}, RGB(2, 2, 2)},
        {{140, 0, 400, 300}, RGB(3, 3, 3)}, {{0, 65, 400, 300}, RGB(3, 3, 3)},
    };
    for (size_t i = 0; i < background.size(); ++i) {
        EXPECT_EQ(fills[i].rect, background[i].first) << i;
        EXPECT_EQ(fills[i].brush.GetColor(), background[i].second) << i;
    }

    // Header text inside its 3-D frame and margins, normal text inside its margins.
    const Primitive* header = Text("r0c1");
    ASSERT_NE(header, nullptr);
    // Header (0, 1) covers x 40 to 89 and y 0 to 24. The 1-pixel frame gives 41 to 88 and 1 to 23,
    // and the margins then narrow the text horizontally.
    EXPECT_EQ(header->rect, (RECT{41 + margin, 1, 88 - margin, 23}));
    EXPECT_EQ(header->font.GetLogFont().lfWeight, FW_NORMAL);
    const Primitive* cell = Text("r1c1");
    ASSERT_NE(cell, nullptr);
    // Cell (1, 1) covers x 40 to 89 and y 25 to 44. Only the margins are taken off, and only
    // across the width.
    EXPECT_EQ(cell->rect, (RECT{40 + margin, 25, 89 - margin, 44}));
    EXPECT_EQ(cell->textColor, grid.GetTextColor());
    // Nine cells, each drawing its text once.
    EXPECT_EQ(Texts().size(), 9u);

    // Grid lines on the right and bottom pixel of each non-fixed column and row.
    EXPECT_TRUE(HasLine({89, 25}, {89, 65}));
    // Column 1's last pixel is x 89 (40 + 50 - 1) and column 2's is x 139; rows end at y 44 and y
    // 64.
    EXPECT_TRUE(HasLine({139, 25}, {139, 65}));
    EXPECT_TRUE(HasLine({40, 44}, {140, 44}));
    EXPECT_TRUE(HasLine({40, 64}, {140, 64}));
}

TEST_F(GridPainting, FocusCellAndItsHeaders)
{
    grid.SetFocusCell(2, 2);
    Draw();

    // The focus cell's outline runs along the inside of its rectangle (90,45)-(139,64).
    EXPECT_TRUE(HasLine({90, 45}, {138, 45}));
    // The four sides run clockwise from the top left, one pixel in from the right and bottom
    // edges.
    EXPECT_TRUE(HasLine({138, 45}, {138, 63}));
    EXPECT_TRUE(HasLine({138, 63}, {90, 63}));
    EXPECT_TRUE(HasLine({90, 63}, {90, 45}));
    // The text sits one pixel inside the outline: 91 to 138 across and 46 to 63 down.
    EXPECT_EQ(Text("r2c2")->rect, (RECT{91 + margin, 46, 138 - margin, 63}));

    // Its column's and row's headers are raised and bold; the others flat.
    for (const char* bold : {"r0c2", "r2c0"})
        EXPECT_EQ(Text(bold)->font.GetLogFont().lfWeight, FW_BOLD) << bold;
    // Headers of other columns and rows, and the corner, keep the normal weight.
    for (const char* plain : {"r0c1", "r1c0", "r0c0"})
        EXPECT_EQ(Text(plain)->font.GetLogFont().lfWeight, FW_NORMAL) << plain;
    // Header (0, 2) gets the same one-pixel inset as a header drawn flat, over x 90 to 139.
    EXPECT_EQ(Text("r0c2")->rect, (RECT{91 + margin, 1, 138 - margin, 23}));
    // The raised edge's outer top line across the grown rectangle (90,0)-(140,25).
    const auto fills = recorder.OfKind(PrimitiveKind::FillRect);
    // The light top line of the raised header.
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const Primitive& p) {
        return p.rect == RECT{90, 0, 139, 1} && p.brush.GetColor() == GetSysColor(COLOR_3DLIGHT);
    }));
}

TEST_F(GridPainting, SelectedCellIsHighlighted)
{
    grid.SetItemState(1, 2, GVIS_SELECTED);
    Draw();
    const auto fills = recorder.OfKind(PrimitiveKind::FillRect);
    // The whole selected cell, x 90 to 140 by y 25 to 45 as an exclusive rectangle, is filled with
    // the highlight colour.
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const Primitive& p) {
        return p.rect == RECT{90, 25, 140, 45} && p.brush.GetColor() == GetSysColor(COLOR_HIGHLIGHT);
    }));
    EXPECT_EQ(Text("r1c2")->textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

TEST_F(GridPainting, ColourCellShowsASwatchAndNoText)
{
    GridItem item;
    item.row = 2;
    item.col = 1;
    item.mask = GVIF_COLOURCELL | GVIF_PARAM;
    item.colourCell = 1;
    item.data = RGB(255, 0, 0);
    grid.SetItem(&item);
    Draw();
    // A colour cell draws no text at all.
    EXPECT_EQ(Text("r2c1"), nullptr);
    const auto swatches = recorder.OfKind(PrimitiveKind::Rectangle);
    ASSERT_EQ(swatches.size(), 1u);
    // The swatch sits 2 pixels plus a margin in from the sides of cell (2, 1), whose inclusive box
    // is 40 to 89 by 45 to 64, and 2 pixels in from the top and bottom.
    EXPECT_EQ(swatches[0].rect, (RECT{42 + margin, 47, 87 - margin, 62}));
    EXPECT_EQ(swatches[0].brush.GetColor(), RGB(255, 0, 0));
    // The swatch is outlined in black.
    EXPECT_EQ(swatches[0].pen.GetColor(), RGB(0, 0, 0));
}

TEST_F(GridPainting, CellImageComesBeforeTheText)
{
    CImageList images;
    // A 16 by 16 list, where the 32-wide strip gives images 0 and 1; index 2 does not exist.
    images.Create(16, 16);
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::green);
    images.Add(strip, RGB(255, 255, 255));
    grid.SetImageList(&images);
    grid.SetItemImage(1, 1, 1);
    grid.SetItemImage(1, 2, 2);  // not in the list: no image
    Draw();
    const auto drawn = recorder.OfKind(PrimitiveKind::Image);
    ASSERT_EQ(drawn.size(), 1u);
    // The image starts one margin in and is 16 wide. The text starts one further margin after it,
    // at 56 + 2 * margin.
    EXPECT_EQ(drawn[0].rect, (RECT{40 + margin, 25, 56 + margin, 41}));
    EXPECT_EQ(Text("r1c1")->rect.left, 56 + 2 * margin);
    // A cell whose image index is missing places its text as if it had no image.
    EXPECT_EQ(Text("r1c2")->rect.left, 90 + margin);
}

TEST_F(GridPainting, OnlyCellsInTheClipBoxAreDrawn)
{
    // A clip 20 high reaches only the header row, which covers y 0 to 24.
    Draw(RECT{0, 0, 400, 20});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"r0c0", "r0c1", "r0c2"}));
    // The corner cells are always drawn; columns left of the clip box are skipped.
    Draw(RECT{100, 0, 400, 300});
    // With the clip starting at x 100, column 1 (x 40 to 89) and the fixed column's cells below
    // the corner are skipped, while column 2 (x 90 to 139) is drawn.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"r0c0", "r0c2", "r1c2", "r2c2"}));
}

TEST_F(GridPainting, RedrawingOneCell)
{
    // With canDraw set, RedrawCell paints straight into the window's recorder.
    grid.window.canDraw = true;
    EXPECT_TRUE(grid.RedrawCell(1, 2));
    Recorder& drawn = grid.window.recorder;
    ASSERT_EQ(drawn.Texts().size(), 1u);
    const auto fills = drawn.OfKind(PrimitiveKind::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].rect, (RECT{90, 25, 139, 44}));  // the background is erased first
    const auto lines = drawn.OfKind(PrimitiveKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    // The bottom line at y 44 runs to x 140, and the right line at x 139 runs to y 45, one pixel
    // past the inclusive box.
    EXPECT_EQ(lines[0].points, (std::vector<POINT>{{90, 44}, {140, 44}}));
    EXPECT_EQ(lines[1].points, (std::vector<POINT>{{139, 25}, {139, 45}}));

    // Without a device context the cell is invalidated instead.
    grid.window.canDraw = false;
    grid.window.ClearRecords();
    // Invalidation uses the same inclusive box that was erased above.
    EXPECT_TRUE(grid.RedrawCell(1, 2));
    ASSERT_EQ(grid.window.invalidated.size(), 1u);
    EXPECT_EQ(grid.window.invalidated[0], (RECT{90, 25, 139, 44}));

    EXPECT_TRUE(grid.InvalidateCellRect(CCellID(2, 1)));
    // For cell (2, 1) the invalidated rectangle is 40 to 90 by 45 to 65, one past its inclusive
    // box.
    EXPECT_EQ(grid.window.invalidated.back(), (RECT{40, 45, 90, 65}));
    // A client 40 high ends above row 2, which starts at y 45, so neither cell in that row can be
    // invalidated or redrawn.
    grid.window.client = RECT{0, 0, 60, 40};
    EXPECT_FALSE(grid.InvalidateCellRect(CCellID(2, 1)));
    EXPECT_FALSE(grid.RedrawCell(2, 2));
}
