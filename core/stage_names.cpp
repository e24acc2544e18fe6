#include "zave/core/stage_names.h"

#include "zave/core/helpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace zave::stage_names {

namespace {

struct ShownName {
    std::string_view key;
    unsigned text;  // its string in the string table
};

// Keys and what the string table shows for them; a completion recorded under another language's
// name is shown as "Test completed" (2094).
constexpr ShownName kShownNames[] = {
    {kBasal, 2093},         {kBasalLying, 5403},    {kBasalSeated, 5404},        {kBasalStanding, 5405},
    {kPreEffort, 5401},     {kRecovery, 2399},      {kTrackRecovery, 2400},      {kStudyCompleted, 2409},
    {kTestCompleted, 2094}, {"Prueba completada", 2094}, {"Teste concluído", 2094},
};
constexpr unsigned kRampStageText = 5400;     // "Ramp %s"
constexpr unsigned kStageText = 6354;         // "Stage %s": the shipped protocols' numbered stages
constexpr unsigned kRampProtocolText = 5402;  // "Ramp protocol"
constexpr unsigned kTreadmillTypeText = 6355;  // "Treadmill"
constexpr unsigned kBicycleTypeText = 6356;    // "Bicycle"

// The completion as the three languages' libraries named it before it was a key of its own.
constexpr std::array<std::string_view, 4> kCompletionNames = {kStudyCompleted, kTestCompleted, "Prueba completada",
                                                              "Teste concluído"};

bool IsNumber(std::string_view text)
{
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The table's text, or the name itself where the library has none.
std::string Shown(const std::string& text, const std::string& name) { return text.empty() ? name : text; }

}  // namespace

bool IsRecovery(const std::string& name) { return name == kRecovery || name == kTrackRecovery; }

bool IsCompletion(const std::string& name)
{
    return std::find(kCompletionNames.begin(), kCompletionNames.end(), name) != kCompletionNames.end();
}

std::string ProtocolDisplayName(const std::string& name)
{
    if (name != kRampProtocol && name != kRampChoice)
        return name;
    return Shown(FormatResourceString(kRampProtocolText), name);
}

std::string ProtocolTypeDisplayName(const std::string& type)
{
    if (type == "Treadmill" || type == "Treadmill_Rampa")
        return Shown(FormatResourceString(kTreadmillTypeText), type);
    if (type == "Bicycle")
        return Shown(FormatResourceString(kBicycleTypeText), type);
    return type;
}

std::string StageDisplayName(const std::string& name)
{
    for (const ShownName& shown : kShownNames)
        if (shown.key == name)
            return Shown(FormatResourceString(shown.text), name);
    for (const auto& [prefix, text] : {std::pair<std::string_view, unsigned>{kRampStagePrefix, kRampStageText},
                                       std::pair<std::string_view, unsigned>{kStagePrefix, kStageText}})
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            IsNumber(std::string_view(name).substr(prefix.size())))
            return Shown(FormatResourceString(text, name.substr(prefix.size()).c_str()), name);
    return name;
}

}  // namespace zave::stage_names
