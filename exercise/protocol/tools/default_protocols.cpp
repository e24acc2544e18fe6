#include "zave/exercise/default_protocols.h"

#include <cmath>
#include <vector>

namespace zave::exercise {

namespace {

// One effort stage as the published tables give it. Treadmill speeds are in mi/h there; the
// stage holds km/h in hundredths, converted as the program converts every speed (1 mi/h =
// 1.6 km/h), so that a treadmill driven in mi/h gets the published speed back. METs: the Bruce
// stages from the published Bruce table, the others from the ACSM walking (up to 3 mi/h) and
// running equations.
struct TreadmillRow {
    double mph;
    double gradePercent;
    int minutes;
    double mets;
};

struct TreadmillTable {
    const char* name;
    const char* description;
    std::vector<TreadmillRow> rows;
};

const std::vector<TreadmillRow> kBruce = {
    {1.7, 10, 3, 4.6}, {2.5, 12, 3, 7.0}, {3.4, 14, 3, 10.1}, {4.2, 16, 3, 12.9},
    {5.0, 18, 3, 15.0}, {5.5, 20, 3, 16.9}, {6.0, 22, 3, 19.1},
};

std::vector<TreadmillRow> ModifiedBruce()
{
    std::vector<TreadmillRow> rows = {{1.7, 0, 3, 2.3}, {1.7, 5, 3, 3.5}};
    rows.insert(rows.end(), kBruce.begin(), kBruce.end());
    return rows;
}

const std::vector<TreadmillTable> kTreadmillTables = {
    {"Bruce", "3-minute stages, speed and grade rising together", kBruce},
    {"Modified Bruce", "Bruce with two low stages at 1.7 mi/h, 0 % and 5 %", ModifiedBruce()},
    {"Naughton", "2-minute stages at 2 mi/h, grade rising 3.5 % a stage",
     {{2.0, 0, 2, 2.5}, {2.0, 3.5, 2, 3.5}, {2.0, 7, 2, 4.5}, {2.0, 10.5, 2, 5.4},
      {2.0, 14, 2, 6.4}, {2.0, 17.5, 2, 7.4}, {2.0, 21, 2, 8.3}}},
    {"Ellestad", "Grade 10 % then 15 %, speed rising from 1.7 to 8 mi/h",
     {{1.7, 10, 3, 4.6}, {3.0, 10, 2, 7.4}, {4.0, 10, 2, 9.9}, {5.0, 10, 3, 12.1},
      {5.0, 15, 2, 13.8}, {6.0, 15, 2, 16.4}, {7.0, 15, 2, 19.0}, {8.0, 15, 2, 21.5}}},
};

// The bicycle protocol: 25 W more every 2 minutes, from 25 W to 250 W. O2 consumption in ml/min
// x 10 from the ACSM leg-cycling equation, 1.8 ml per kgm plus 7 ml/kg/min for a 70 kg adult.
constexpr int kBicycleStepWatts = 25;
constexpr int kBicycleSteps = 10;
constexpr int kBicycleStepSeconds = 120;

int Hundredths(double value)
{
    return static_cast<int>(std::lround(value * 100.0));
}

// A tenth of a mile an hour is 16 hundredths of a km/h: exact, no rounding.
int KmhHundredthsFromMph(double mph)
{
    return static_cast<int>(std::lround(mph * 10.0)) * 16;
}

std::string StageName(std::size_t index)
{
    return "Stage " + std::to_string(index + 1);
}

}  // namespace

ErgoProtocolArray BuildDefaultErgoProtocols()
{
    ErgoProtocolArray protocols;
    for (const TreadmillTable& table : kTreadmillTables) {
        auto protocol = std::make_shared<CErgoProtocol>(table.name, table.description, std::string(CErgoProtocol::kTreadmill));
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const TreadmillRow& row = table.rows[i];
            protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(
                KmhHundredthsFromMph(row.mph), Hundredths(row.gradePercent), StageName(i), row.minutes * 60,
                static_cast<int>(std::lround(row.mets * 10.0))));
        }
        protocols.push_back(std::move(protocol));
    }

    auto bicycle = std::make_shared<CErgoProtocol>("Bicycle 25 W", "2-minute stages, 25 W more a stage",
                                                   std::string(CErgoProtocol::kBicycle));
    for (int i = 0; i < kBicycleSteps; ++i) {
        const int watts = kBicycleStepWatts * (i + 1);
        const int mlPerMinute = static_cast<int>(std::lround(1.8 * 6.0 * watts + 7.0 * 70.0));
        bicycle->AddStage(std::make_shared<CErgoProtocolStageBycicle>(watts, StageName(static_cast<std::size_t>(i)),
                                                                     kBicycleStepSeconds, mlPerMinute * 10));
    }
    protocols.push_back(std::move(bicycle));

    for (const auto& protocol : protocols) {
        protocol->AddPreEffortStage();
        protocol->AddRecoveryStage();
    }
    return protocols;
}

std::string DefaultErgoProtocolsBytes()
{
    return StoreErgoProtocols(BuildDefaultErgoProtocols());
}

}  // namespace zave::exercise
