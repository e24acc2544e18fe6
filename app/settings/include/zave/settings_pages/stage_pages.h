#pragma once
// The rules of the Pre-Effort and Recovery pages: the stages every exercise protocol begins and
// ends with, shown in the user's preferred units. A field left as it was shown keeps its
// stored value exactly; a typed one is converted (rounded) and checked.

#include "zave/settings_pages/plain_pages.h"

#include <array>
#include <optional>
#include <string>

class CMervaneDoc;

namespace zave::settings_pages {

// One whole-number value of the key and how the page shows it.
struct StageValue {
    const char* name;
    int control;
    std::optional<unsigned long> stored;
    std::string loaded;  // the text shown when the page was loaded
    std::string shown;   // the text now
};

// What the two pages share: the bicycle's load and description, the treadmill's speed, grade
// and description, in the units the page was loaded with.
class StagePage {
public:
    static constexpr int kBicycleDescription = 1231;
    static constexpr int kLoad = 1232;
    static constexpr int kTreadmillDescription = 1233;
    static constexpr int kSpeed = 1234;
    static constexpr int kGrade = 1235;
    static constexpr int kSpeedUnit = 1236;
    static constexpr int kLoadUnit = 1342;
    static constexpr long kMaxDuration = 3600;

    // The page's fields by control, as shown.
    std::string Text(int control) const;
    void SetText(int control, const std::string& text);
    // "km/h" or "mi/h", "Watts" or "Kgm/min".
    std::string SpeedUnit() const { return kmh_ ? "km/h" : "mi/h"; }
    std::string LoadUnit() const { return watts_ ? "Watts" : "Kgm/min"; }
    // The first field that holds no acceptable value.
    std::optional<Refusal> Check(const LabelOf& labelOf) const;
    // Writes every changed value (durations after their lower limit, whose field then shows
    // it), in the page's order: load, speed, grade, descriptions, durations.
    void Save(CMervaneDoc& document);

protected:
    // `durations` in their order of writing.
    StagePage(const char* prefix, std::vector<StageValue> durations, long minimumDuration);
    void Load(CMervaneDoc& document);

private:
    struct Described {
        const char* name;
        int control;
        StoredText stored;
        std::string loaded;  // the text shown when the page was loaded: a stage key's display name
        std::string shown;
    };
    // The value a field stands for; nothing for a text the page refuses.
    std::optional<unsigned long> Converted(const StageValue& value) const;
    StageValue* Find(int control);
    const StageValue* Find(int control) const;

    std::string prefix_;
    bool kmh_ = true;
    bool watts_ = true;
    long minimumDuration_ = 0;
    StageValue load_;
    StageValue speed_;
    StageValue grade_;
    std::vector<StageValue> durations_;
    std::array<Described, 2> descriptions_;
};

// Pre-effort: two durations that are never shorter than 20 s.
class PreEffortPage : public StagePage {
public:
    static constexpr int kTreadmillDuration = 1250;
    static constexpr int kBicycleDuration = 1238;
    static constexpr long kLeastDuration = 20;
    explicit PreEffortPage(CMervaneDoc& document);
};

// Recovery: the five recovery lengths the recovery stage chooses from.
class RecoveryPage : public StagePage {
public:
    static constexpr int kFirstDuration = 1620;  // to 1624
    explicit RecoveryPage(CMervaneDoc& document);
};

}  // namespace zave::settings_pages
