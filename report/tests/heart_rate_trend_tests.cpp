// The heart-rate trend file: the count and every value after it, and the chart's points.

#include "zave/lodamir/heart_rate_trend.h"
#include "zave/lodamir/number_text.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace zave::report;
using zave::report::fixtures::WriteBytes;

namespace {

TComunicaMeas Read(const zave::testing::TempDir& dir, const std::string& bytes)
{
    WriteBytes(dir.path() / "t.txt", bytes);
    TComunicaMeas trend;
    trend.ReadMeasurements(dir.path() / "t.txt");
    return trend;
}

QString ErrorOf(const zave::testing::TempDir& dir, const std::string& bytes)
{
    try {
        Read(dir, bytes);
    } catch (const ReportError& e) {
        return e.Text();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(HeartRateTrend, ReadsEveryValueTheProgramWroteAndDrawsFromTheSecond)
{
    zave::testing::TempDir dir;
    EXPECT_TRUE(TrendPoints(Read(dir, "-1\r\n")).empty());
    EXPECT_TRUE(TrendPoints(Read(dir, "0\r\n")).empty());
    EXPECT_TRUE(TrendPoints(Read(dir, "1\r\n80\r\n")).empty());

    const TComunicaMeas three = Read(dir, "3\r\n80\r\n82\r\n99\r\nextra lines are ignored\r\n");
    EXPECT_EQ(three.GetNumberMeasurements(), 3);
    std::vector<int> values;
    three.GetRR(values);
    EXPECT_EQ(values, (std::vector<int>{80, 82, 99}));
    const auto points = TrendPoints(three);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x(), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(points[0].y(), 82);
    EXPECT_DOUBLE_EQ(points[1].y(), 99);

    // A minute and a second as the program writes them: the last second is drawn too.
    std::string sixtyOne = "61\n";
    for (int i = 0; i < 61; ++i)
        sixtyOne += std::to_string(70 + i) + "\n";
    const auto minute = TrendPoints(Read(dir, sixtyOne));
    ASSERT_EQ(minute.size(), 60u);
    EXPECT_DOUBLE_EQ(minute.back().x(), 1.0);
    EXPECT_DOUBLE_EQ(minute.back().y(), 130);
}

TEST(HeartRateTrend, DamagedFilesGiveTheirMessage)
{
    zave::testing::TempDir dir;
    EXPECT_EQ(ErrorOf(dir, ""), QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(ErrorOf(dir, "abc\r\n"), QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(ErrorOf(dir, "5\r\n80\r\n81\r\n"), QStringLiteral("'' is not a valid integer value"));
    // The count names every value: one missing at the end is missing.
    EXPECT_EQ(ErrorOf(dir, "3\r\n80\r\n81\r\n"), QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(ErrorOf(dir, "4\r\n80\r\n8x\r\n82\r\n"), QStringLiteral("'8x' is not a valid integer value"));
    // A huge count with few lines fails on the first missing line, without sizing anything by it.
    EXPECT_EQ(ErrorOf(dir, "2147483647\r\n80\r\n"), QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(ErrorOf(dir, std::string("3\r\n80\0\r\n81\r\n", 12)), QString::fromLatin1("'80\0' is not a valid integer value", 34));

    TComunicaMeas trend;
    try {
        trend.ReadMeasurements(dir.path() / "missing.txt");
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("File not found"));
    }
    EXPECT_THROW(trend.ReadMeasurements(dir.path()), ReportError);
}
