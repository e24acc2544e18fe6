#include "zave/exercise/ergo_protocol_rampa_tread.h"

#include "zave/core/helpers.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <utility>

namespace {

int ToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The value in hundredths that a ramp from `start` to `end` (tenths) reaches at the end of step
// i of n, truncated toward zero. Whole numbers throughout, so that a value the ramp reaches
// exactly (2.3 km/h) is not read back a hundredth low, as a float would give it.
int StepValue(int start, int end, int i, int n)
{
    if (n <= 0) {
        return ToInt(10LL * start);
    }
    const long long numerator = (static_cast<long long>(end) - start) * (i + 1) * 10 + 10LL * start * n;
    return ToInt(numerator / n);
}

std::chrono::local_seconds LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return local_days{date} + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

}  // namespace

short CErgoProtocolRampaTread::AgeInYears(std::chrono::year_month_day birthDate, std::chrono::local_seconds now)
{
    using namespace std::chrono;
    if (!birthDate.ok()) {
        return 0;
    }
    // Calendar years: one more on each birthday. Whole days over 365 would make a patient a
    // year older some days early for every leap day lived, and pick the next row too soon.
    const year_month_day today{floor<days>(now)};
    long long age = static_cast<int>(today.year()) - static_cast<int>(birthDate.year());
    if (std::pair{unsigned(today.month()), unsigned(today.day())} <
        std::pair{unsigned(birthDate.month()), unsigned(birthDate.day())}) {
        --age;
    }
    return static_cast<short>(std::clamp<long long>(age, SHRT_MIN, SHRT_MAX));
}

std::shared_ptr<CErgoProtocol> CErgoProtocolRampaTread::CreateProtocol(const std::string& sex,
                                                                       std::chrono::year_month_day birthDate)
{
    return CreateProtocol(sex, birthDate, LocalNow());
}

std::shared_ptr<CErgoProtocol> CErgoProtocolRampaTread::CreateProtocol(const std::string& sex,
                                                                       std::chrono::year_month_day birthDate,
                                                                       std::chrono::local_seconds now)
{
    m_Sex = sex;
    m_Age = AgeInYears(birthDate, now);
    ReadRampFile();
    SelectRow();
    return BuildProtocol();
}

void CErgoProtocolRampaTread::ReadRampFile()
{
    zave::exercise::ReadRampFile(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName), m_Men, m_Women);
}

void CErgoProtocolRampaTread::SelectRow()
{
    const zave::exercise::RampTable& table = m_Sex == FormatResourceString(kMaleText) ? m_Men : m_Women;
    const int inUse = table.GetRowsInUse();
    if (inUse < 1) {
        m_CurrentRow = rampa{};
        return;
    }
    const auto row = [&](int number) -> const rampa& { return table.rows[static_cast<std::size_t>(number - 1)]; };
    int chosen = inUse;  // older than every range: the last row in use
    if (m_Age < row(1).minAge) {
        chosen = 1;
    } else {
        for (int number = 1; number <= inUse; ++number) {
            if (row(number).minAge <= m_Age && m_Age <= row(number).maxAge) {
                chosen = number;
                break;
            }
        }
    }
    m_CurrentRow = row(chosen);
}

int CErgoProtocolRampaTread::GetStepSpeed(short i) const
{
    return StepValue(m_CurrentRow.startSpeed, m_CurrentRow.endSpeed, i, m_CurrentRow.steps);
}

int CErgoProtocolRampaTread::GetStepGrade(short i) const
{
    return StepValue(m_CurrentRow.startGrade, m_CurrentRow.endGrade, i, m_CurrentRow.steps);
}

int CErgoProtocolRampaTread::GetStepDuration(short) const
{
    if (m_CurrentRow.steps <= 0) {
        return 0;
    }
    return ToInt(10LL * m_CurrentRow.length / m_CurrentRow.steps);
}

std::shared_ptr<CErgoProtocol> CErgoProtocolRampaTread::BuildProtocol()
{
    if (!zave::exercise::CheckRampRow(m_CurrentRow).empty()) {
        return nullptr;
    }
    auto protocol = std::make_shared<CErgoProtocol>(kProtocolName, kProtocolDescription,
                                                    std::string(CErgoProtocol::kTreadmillRamp));
    protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmillPreEffort>());
    for (short i = 0; i < m_CurrentRow.steps; ++i) {
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(
            GetStepSpeed(i), GetStepGrade(i), kStageDescription + std::to_string(i + 1), GetStepDuration(i),
            zave::exercise::RampStageO2Consumption(m_CurrentRow, i)));
    }
    protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmillRecovery>());
    // The row's interval in s becomes the ramp thread's period in ms.
    protocol->SetRampRow(m_CurrentRow);
    return protocol;
}
