#pragma once
// What the page tests share: printer pages for the recorder, the primitives of a page read back
// in page coordinates, and a fixture with the English texts, a first run of its own and a study.

#include "zave/print/page_output.h"
#include "zave/print/print_menu_view.h"

#include "zave/testing/english_texts.h"
#include "zave/testing/print/fake_study.h"
#include "zave/testing/temp_data_root.h"
#include "zave/draw/recorder.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <gtest/gtest.h>

#include <memory>

namespace zave::print::testing {

// A4 at 254 dots per inch, printable to the edges: one dot is 0.1 mm, ten units.
inline zave::draw::DeviceInfo A4(bool portrait)
{
    zave::draw::DeviceInfo info;
    info.width = info.horzRes = info.physicalWidth = portrait ? 2100 : 2970;
    info.height = info.vertRes = info.physicalHeight = portrait ? 2970 : 2100;
    info.dpiX = info.dpiY = 254;
    info.printing = true;
    return info;
}

// A point of a primitive on the page: the routines move the window origin to their boxes.
inline POINT OnPage(const zave::draw::Recorder& recorder, size_t i, POINT p)
{
    const POINT origin = recorder.MappingOf(i).GetWindowOrg();
    return {p.x - origin.x, p.y - origin.y};
}

inline RECT OnPage(const zave::draw::Recorder& recorder, size_t i, RECT r)
{
    const POINT origin = recorder.MappingOf(i).GetWindowOrg();
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

struct PageLine {
    POINT from, to;
    bool operator==(const PageLine&) const = default;
};

inline std::vector<PageLine> Lines(const zave::draw::Recorder& recorder)
{
    std::vector<PageLine> lines;
    for (size_t i = 0; i < recorder.Primitives().size(); ++i) {
        const auto& p = recorder.Primitives()[i];
        if (p.kind == zave::draw::PrimitiveKind::Line)
            lines.push_back({OnPage(recorder, i, p.points[0]), OnPage(recorder, i, p.points[1])});
    }
    return lines;
}

// The frame of a box as four lines on the page, as the routines draw it.
inline std::vector<PageLine> Frame(const RECT& r)
{
    return {{{r.left, r.top}, {r.right, r.top}},
            {{r.right, r.top}, {r.right, r.bottom}},
            {{r.right, r.bottom}, {r.left, r.bottom}},
            {{r.left, r.bottom}, {r.left, r.top}}};
}

// A text as it stands on the page.
struct PageText {
    std::string text;
    POINT at;  // the point it was drawn at (TextOut) or its rectangle's top-left (DrawText)
    UINT align = 0;
    LONG height = 0;
    LONG weight = 0;
    COLORREF color = 0;
    LONG width = 0;  // logical width of its first line as drawn
};

inline std::vector<PageText> Texts(const zave::draw::Recorder& recorder)
{
    std::vector<PageText> texts;
    for (size_t i = 0; i < recorder.Primitives().size(); ++i) {
        const auto& p = recorder.Primitives()[i];
        const bool out = p.kind == zave::draw::PrimitiveKind::TextOut;
        if (!out && p.kind != zave::draw::PrimitiveKind::DrawText)
            continue;
        const POINT at = out ? OnPage(recorder, i, p.points[0]) : OnPage(recorder, i, POINT{p.rect.left, p.rect.top});
        texts.push_back({p.text, at, p.textAlign, p.font.GetLogFont().lfHeight, p.font.GetLogFont().lfWeight,
                         p.textColor, p.lines.empty() ? 0 : p.lines[0].width});
    }
    return texts;
}

inline const PageText* FindText(const std::vector<PageText>& texts, const std::string& text)
{
    for (const PageText& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// Polylines in drawing order with their pens.
inline std::vector<zave::draw::Primitive> Polylines(const zave::draw::Recorder& recorder)
{
    return recorder.OfKind(zave::draw::PrimitiveKind::Polyline);
}

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
        study.started = true;
        study.printStart = 12345;
        study.studyDate = MakeTime(2024, 1, 2, 9, 15);
    }
    void TearDown() override
    {
        zave::resources::SetResourceLibrary(nullptr);
        zave::registry::ResetForTests();
    }

    // A device context in printing coordinates on the recorder, its page rectangle in `info`.
    struct Page {
        explicit Page(zave::draw::Recorder& recorder) : dc(recorder) { PreparePrintingDC(dc, info); }
        CDC dc;
        CPrintInfo info;
    };
    // Draws page `page` of `total` of the study's job through the composer.
    RECT DrawPage(int page = 1, int total = 1)
    {
        Page p(recorder);
        p.info.m_nCurPage = static_cast<UINT>(page);
        p.info.SetMaxPage(static_cast<UINT>(total));
        PrintComposedPage(study, plan, p.dc, p.info, nullptr, clock);
        EXPECT_EQ(p.dc.GetWindowOrg(), (POINT{0, 0})) << "every routine puts the origin back";
        return p.info.m_rectDraw;
    }
    std::unique_ptr<CPrintMenuView> Composer()
    {
        auto composer = std::make_unique<CPrintMenuView>(study, plan);
        composer->SetClock(clock);
        return composer;
    }

    zave::testing::TempDataRoot root;
    FakeStudy study;
    TPrintPlan plan;
    zave::draw::Recorder recorder{A4(false)};
    std::function<std::tm()> clock = [] { return MakeTime(2024, 3, 5, 14, 30); };
};

}  // namespace zave::print::testing
