#include "zave/exercise/default_ramp_tables.h"

#include <cmath>

namespace zave::exercise {

namespace {

struct Band {
    short minAge;
    short maxAge;
    int startSpeed;  // tenths of km/h
    int endSpeed;
    int endGrade;    // tenths of %; every ramp starts level
};

// The oxygen uptake reached at the end of the ramp, tenths of ml/(kg.min), by the running form
// of the oxygen-cost equation the ramp editor starts with.
int ReachedVo2(int endSpeed, int endGrade)
{
    return static_cast<int>(std::trunc(3.35 * endSpeed + 0.15075 * endSpeed * (endGrade / 10.0) + 35));
}

RampTable Table(const Band (&bands)[5])
{
    RampTable table;
    for (const Band& band : bands) {
        rampa row;
        row.length = 60;  // 10 minutes
        row.interval = 10;
        row.steps = 5;
        row.minAge = band.minAge;
        row.maxAge = band.maxAge;
        row.meanAge = static_cast<short>((band.minAge + band.maxAge) / 2);
        row.startSpeed = band.startSpeed;
        row.endSpeed = band.endSpeed;
        row.startGrade = 0;
        row.endGrade = band.endGrade;
        row.reachedVo2 = ReachedVo2(band.endSpeed, band.endGrade);
        table.rows.push_back(row);
    }
    table.rows.push_back(table.rows.back());
    return table;
}

constexpr Band kMen[5] = {
    {1, 19, 30, 90, 150}, {20, 39, 30, 80, 140}, {40, 54, 25, 70, 120}, {55, 69, 20, 60, 100}, {70, 100, 20, 50, 80},
};

constexpr Band kWomen[5] = {
    {1, 19, 30, 75, 130}, {20, 39, 25, 70, 120}, {40, 54, 20, 60, 100}, {55, 69, 20, 50, 80}, {70, 100, 15, 40, 60},
};

}  // namespace

void BuildDefaultRampTables(RampTable& men, RampTable& women)
{
    men = Table(kMen);
    women = Table(kWomen);
}

std::string DefaultRampTablesBytes()
{
    RampTable men;
    RampTable women;
    BuildDefaultRampTables(men, women);
    return StoreRampTables(men, women);
}

}  // namespace zave::exercise
