/*
 * Holds the values of the Pre-Effort and Recovery stages as the page shows them, converted from
 * what the settings key stores. Load reads the stored values and renders them in the user's units.
 * SetText records what the user types. Check finds the first field that converts to nothing, and
 * Save writes each converted value that differs from the stored one. Every field remembers its
 * stored value, the text it was loaded with and the text it shows now. An unchanged text is mapped
 * back to the exact stored value, so showing and saving a value never changes it through rounding.
 */
#include "zave/settings_pages/stage_pages.h"

#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"

#include <algorithm>

namespace zave::settings_pages {

// The prefix is put in front of the load, speed, grade and description names when they are read or
// written. Duration names are used exactly as given.
StagePage::StagePage(const char* prefix, std::vector<StageValue> durations, long minimumDuration)
    : prefix_(prefix),
      minimumDuration_(minimumDuration),
      load_{"BicycleLoad", kLoad, {}, {}, {}},
      speed_{"TreadmillSpeed", kSpeed, {}, {}, {}},
      grade_{"TreadmillAngle", kGrade, {}, {}, {}},
      durations_(std::move(durations)),
      descriptions_{{{"BicycleDescription", kBicycleDescription, {}, {}, {}},
                     {"TreadmillDescription", kTreadmillDescription, {}, {}, {}}}}
{
}

void StagePage::Load(CMervaneDoc& document)
{
    // The units are read first: loads and speeds are shown in them, and the same units are used to
    // parse the typed text.
    kmh_ = document.GetPreferedKM() != 0;
    watts_ = document.GetPreferedW() != 0;
    for (StageValue* value : {&load_, &speed_, &grade_})
        value->stored = ReadSettingNumber(document, (prefix_ + value->name).c_str());
    if (load_.stored)
        load_.loaded = units::ShowLoad(int(*load_.stored), watts_);
    if (speed_.stored)
        speed_.loaded = units::ShowSpeed(int(*speed_.stored), kmh_);
    if (grade_.stored)
        grade_.loaded = units::ShowGrade(int(*grade_.stored));
    for (StageValue& duration : durations_) {
        duration.stored = ReadSettingNumber(document, duration.name);
        if (duration.stored)
            duration.loaded = FormatCLocale("%d", int(*duration.stored));
    }
    for (StageValue* value : {&load_, &speed_, &grade_})
        value->shown = value->loaded;
    for (StageValue& duration : durations_)
        duration.shown = duration.loaded;
    for (Described& description : descriptions_) {
        description.stored = ReadSettingText(document, (prefix_ + description.name).c_str());
        // At most 99 characters are kept. The shown text is the stage's display name, so it can
        // differ from the stored text.
        description.stored.text = description.stored.text.substr(0, 99);
        // A stored stage key ("Pre-Esfuerzo") shows in the chosen language.
        description.loaded = stage_names::StageDisplayName(description.stored.text);
        description.shown = description.loaded;
    }
}

const StageValue* StagePage::Find(int control) const
{
    for (const StageValue* value : {&load_, &speed_, &grade_})
        if (value->control == control)
            return value;
    for (const StageValue& duration : durations_)
        if (duration.control == control)
            return &duration;
    return nullptr;
}

StageValue* StagePage::Find(int control)
{
    // Shares the const search: the load, speed and grade fields first, then the durations in their
    // order.
    return const_cast<StageValue*>(static_cast<const StagePage*>(this)->Find(control));
}

std::string StagePage::Text(int control) const
{
    if (const StageValue* value = Find(control))
        return value->shown;
    for (const Described& description : descriptions_)
        if (description.control == control)
            return description.shown;
    // An unknown control reads as empty, and SetText ignores it.
    return {};
}

void StagePage::SetText(int control, const std::string& text)
{
    if (StageValue* value = Find(control)) {
        value->shown = text;
        return;
    }
    for (Described& description : descriptions_)
        if (description.control == control)
            description.shown = text;
}

std::optional<unsigned long> StagePage::Converted(const StageValue& value) const
{
    // A value is a duration when it is not one of the three members; this uses its address, so the
    // argument must be one of this page's own fields.
    const bool duration = &value != &load_ && &value != &speed_ && &value != &grade_;
    // A field left as it was shown stands for the stored value itself, so nothing drifts.
    if (value.stored && value.shown == value.loaded)
        return duration ? (unsigned long)std::max<long>(long(*value.stored), minimumDuration_) : *value.stored;
    std::optional<int> converted;
    if (&value == &load_) {
        converted = units::ParseLoad(value.shown, watts_);
    } else if (&value == &speed_) {
        converted = units::ParseSpeed(value.shown, kmh_);
    } else if (&value == &grade_) {
        converted = units::ParseGrade(value.shown);
    } else if (const auto whole = ReadWhole(value.shown, 0); whole && *whole <= kMaxDuration) {
        // A negative duration is accepted only when there is a minimum, and then it is raised to
        // it: "-5" gives 20 on Pre-Effort but is refused on Recovery.
        if (*whole >= 0 || minimumDuration_ > 0)
            converted = int(std::max(*whole, minimumDuration_));
    }
    if (!converted)
        return std::nullopt;
    return (unsigned long)*converted;
}

std::optional<Refusal> StagePage::Check(const LabelOf& labelOf) const
{
    // An empty label function still gives messages, only without the field's name.
    auto label = [&](int control) { return labelOf ? labelOf(control) : std::string(); };
    if (!Converted(load_))
        return Refusal{kLoad, WholeRangeMessage(label(kLoad), 0, long(units::MaxShownLoad(watts_)))};
    if (!Converted(speed_))
        return Refusal{kSpeed, DecimalRangeMessage(label(kSpeed), 0, units::MaxShownSpeed(kmh_))};
    if (!Converted(grade_))
        return Refusal{kGrade, DecimalRangeMessage(label(kGrade), 0, units::kMaxGrade)};
    for (const StageValue& duration : durations_)
        if (!Converted(duration))
            return Refusal{duration.control,
                           WholeRangeMessage(label(duration.control), minimumDuration_, kMaxDuration)};
    return std::nullopt;
}

void StagePage::Save(CMervaneDoc& document)
{
    // A refused value is skipped without notice, so Check has to run before Save.
    auto write = [&](StageValue& value, const std::string& name) {
        const std::optional<unsigned long> now = Converted(value);
        if (!now)
            return;
        // An absent value whose field was not touched is not created, even though Converted gives
        // it a value.
        const bool untouchedAbsent = !value.stored && value.shown == value.loaded;
        if (!untouchedAbsent && now != value.stored)
            WriteSetting(document, name.c_str(), *now);
        // The stored value follows what was saved, so a second Save writes nothing new.
        value.stored = now;
    };
    write(load_, prefix_ + load_.name);
    write(speed_, prefix_ + speed_.name);
    write(grade_, prefix_ + grade_.name);
    for (Described& description : descriptions_) {
        // A field left as it was shown keeps the stored name, key or not.
        if (description.shown == description.loaded)
            continue;
        if (description.shown != description.stored.text || (!description.stored.present && !description.shown.empty()))
            WriteSetting(document, (prefix_ + description.name).c_str(), description.shown);
    }
    for (StageValue& duration : durations_) {
        write(duration, duration.name);
        // A duration raised to the least one shows it.
        if (duration.stored)
            duration.shown = duration.loaded = FormatCLocale("%d", int(*duration.stored));
    }
}

PreEffortPage::PreEffortPage(CMervaneDoc& document)
    : StagePage("PreEffort",
                {{"PreEffortTreadmillExpectedDuration", kTreadmillDuration, {}, {}, {}},
                 {"PreEffortBicycleExpectedDuration", kBicycleDuration, {}, {}, {}}},
                kLeastDuration)
{
    Load(document);
}

RecoveryPage::RecoveryPage(CMervaneDoc& document)
    : StagePage("Recovery",
                {{"RecoveryDuration1", kFirstDuration, {}, {}, {}},
                 {"RecoveryDuration2", kFirstDuration + 1, {}, {}, {}},
                 {"RecoveryDuration3", kFirstDuration + 2, {}, {}, {}},
                 {"RecoveryDuration4", kFirstDuration + 3, {}, {}, {}},
                 {"RecoveryDuration5", kFirstDuration + 4, {}, {}, {}}},
                0)
{
    Load(document);
}

}  // namespace zave::settings_pages
