#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Shapes need no application at all: layout code that draws no text runs anywhere.
TEST(HeadlessRecorder, RecordsShapesWithoutAnyApplication)
{
    ASSERT_EQ(QGuiApplication::instance(), nullptr);
    zave::draw::Recorder recorder(zave::draw::Recorder::Printer(600));
    CDC dc(recorder);
    dc.SetMapMode(MM_HIMETRIC);
    dc.SetWindowOrg(-1000, 0);
    dc.Rectangle(0, 0, 1000, -1000);
    const POINT points[] = {{0, 0}, {100, -100}, {200, 0}};
    dc.Polyline(points, 3);
    ASSERT_EQ(recorder.Primitives().size(), 2u);
    EXPECT_EQ(recorder.Primitives()[0].rect, (RECT{0, 0, 1000, -1000}));
    EXPECT_EQ(recorder.MappingOf(0).LPtoDP(POINT{0, -1000}), (POINT{236, 236}));
}
