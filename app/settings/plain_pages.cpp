/*
 * Reads and writes the plain pages' values, either through the document's getters and setters or
 * as values of the settings key that the document opens. The Filter, Alarms and Pat/Op pages
 * compare the page's values with those captured at load and write only the ones that differ. The
 * Units, Ergo and Basal pages pass every field to the document setters. Alarms assumes Check has
 * accepted the texts before Save, because Save reads an unreadable text as 0.
 */
#include "zave/settings_pages/plain_pages.h"

#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/registry.h"

#include <algorithm>

namespace zave::settings_pages {

StoredText ReadSettingText(CMervaneDoc& document, const char* name)
{
    // Every read and write opens the key again through the document, so the helpers share no state
    // between calls.
    CRegKey key;
    document.OpenSettingsKey(key);
    StoredText stored;
    stored.present = key.QueryStringValue(name, stored.text) == ERROR_SUCCESS;
    // A failed query may have written into the text, so it is cleared; a missing value always
    // reads as empty.
    if (!stored.present)
        stored.text.clear();
    return stored;
}

std::optional<unsigned long> ReadSettingNumber(CMervaneDoc& document, const char* name)
{
    CRegKey key;
    document.OpenSettingsKey(key);
    DWORD value = 0;
    if (key.QueryDWORDValue(name, value) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void WriteSetting(CMervaneDoc& document, const char* name, unsigned long value)
{
    CRegKey key;
    document.OpenSettingsKey(key);
    // The result of the write is not checked, so a failed write goes unreported.
    key.SetDWORDValue(name, DWORD(value));
}

void WriteSetting(CMervaneDoc& document, const char* name, const std::string& text)
{
    CRegKey key;
    document.OpenSettingsKey(key);
    key.SetStringValue(name, text.c_str());
}

// ---- Filter --------------------------------------------------------------------------------

int FilterPage::Load(const CMervaneDoc& document)
{
    const int value = document.GetLineFilterDefault();
    // Example: value 2 checks 1193; 0, 4 or any other value checks 1192.
    return value >= 1 && value <= 3 ? kButtons[value - 1] : kButtons[0];
}

void FilterPage::Save(CMervaneDoc& document, int checkedButton, int loadedButton)
{
    // Saving is skipped only if the button is unchanged and the document already holds a valid
    // value; an out-of-range value that Load showed as the first button is still written.
    if (checkedButton == loadedButton && document.GetLineFilterDefault() >= 1 && document.GetLineFilterDefault() <= 3)
        return;
    // The button's position plus one is the value: 1194 is index 2, so value 3. For a button that
    // is not in the list (0 for none), the document keeps its value, and that value is still
    // written to the key.
    const auto found = std::find(std::begin(kButtons), std::end(kButtons), checkedButton);
    if (found != std::end(kButtons))
        document.SetLineFilterDefault(int(found - std::begin(kButtons)) + 1);
    WriteSetting(document, "LineFilterDefault", (unsigned long)(document.GetLineFilterDefault()));
}

// ---- Alarms --------------------------------------------------------------------------------

AlarmsPage::Texts AlarmsPage::Load(CMervaneDoc& document)
{
    Texts texts;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (const auto value = ReadSettingNumber(document, kFields[i].value))
            texts[i] = FormatCLocale("%d", int(*value));
    return texts;
}

std::optional<Refusal> AlarmsPage::Check(const Texts& texts, const LabelOf& labelOf)
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (auto refusal = CheckWhole(texts[i], 0, 0, kMaximum, kFields[i].control, labelOf))
            return refusal;
    return std::nullopt;
}

void AlarmsPage::Save(CMervaneDoc& document, const Texts& texts, const Texts& loaded)
{
    // The order the settings have always been written in.
    static constexpr std::size_t kOrder[8] = {0, 1, 3, 2, 4, 5, 6, 7};
    for (std::size_t i : kOrder)
        if (texts[i] != loaded[i])
            WriteSetting(document, kFields[i].value, (unsigned long)ReadWhole(texts[i], 0).value_or(0));
    // The document reads the limits again, so the values just written take effect.
    document.LoadAlarmLimits();
}

// ---- Pat/Op --------------------------------------------------------------------------------

ActorsPage::Fields ActorsPage::Load(CMervaneDoc& document)
{
    Fields fields;
    fields.autoGenerate = ReadSettingNumber(document, "AutoGenerateID").value_or(0) != 0;
    // Prefixes are cut to 15 when loaded, so a longer stored prefix counts as unchanged unless the
    // user edits it.
    fields.patientPrefix = ReadSettingText(document, "PatientID_Prefix").text.substr(0, kPrefixLength);
    fields.operatorPrefix = ReadSettingText(document, "OperatorID_Prefix").text.substr(0, kPrefixLength);
    fields.nameOrder = ReadSettingNumber(document, "NombreApellido").value_or(0) != 0;
    return fields;
}

void ActorsPage::Save(CMervaneDoc& document, const Fields& fields, const Fields& loaded)
{
    // Each value is compared with its loaded state and written only if it differs, so an untouched
    // page writes nothing.
    if (fields.autoGenerate != loaded.autoGenerate)
        WriteSetting(document, "AutoGenerateID", fields.autoGenerate ? 1ul : 0ul);
    if (fields.patientPrefix != loaded.patientPrefix)
        WriteSetting(document, "PatientID_Prefix", fields.patientPrefix.substr(0, kPrefixLength));
    if (fields.operatorPrefix != loaded.operatorPrefix)
        WriteSetting(document, "OperatorID_Prefix", fields.operatorPrefix.substr(0, kPrefixLength));
    if (fields.nameOrder != loaded.nameOrder)
        WriteSetting(document, "NombreApellido", fields.nameOrder ? 1ul : 0ul);
}

// ---- Units ---------------------------------------------------------------------------------

UnitsPage::Fields UnitsPage::Load(const CMervaneDoc& document)
{
    return {document.GetPreferedKM() != 0, document.GetPreferedW() != 0, document.GetPreferedMET() != 0};
}

void UnitsPage::Save(CMervaneDoc& document, const Fields& fields)
{
    // All three preferences go to the document on every save, whether they changed or not.
    document.SetPreferedKM(fields.kmh ? 1 : 0);
    document.SetPreferedW(fields.watts ? 1 : 0);
    document.SetPreferedMET(fields.mets ? 1 : 0);
}

// ---- Ergo ----------------------------------------------------------------------------------

std::vector<std::string> ErgoPage::TreadmillNames()
{
    std::vector<std::string> names;
    // Resource strings 2501–2505 fill indices 0–4, and "India" is appended at index 5, which
    // matches kIndia.
    for (unsigned id = 2501; id <= 2505; ++id)
        names.push_back(FormatResourceString(id));
    names.emplace_back("India");
    return names;
}

std::vector<std::string> ErgoPage::ErgometerNames() { return {FormatResourceString(2531), FormatResourceString(2532)}; }

ErgoPage::Fields ErgoPage::Load(const CMervaneDoc& document)
{
    return {document.GetAskNextStage() != 0,         document.GetAutoNextStage() != 0,
            document.GetAutoPrintNextStage() != 0,   document.GetLaudoFrasesSeparadas() != 0,
            document.GetTreadmillType(),             document.GetBicycleType()};
}

bool ErgoPage::Save(CMervaneDoc& document, const Fields& fields, bool treadmillChosen)
{
    document.SetAskNextStage(fields.askNextStage ? 1 : 0);
    document.SetAutoNextStage(fields.autoNextStage ? 1 : 0);
    document.SetAutoPrintNextStage(fields.autoPrint ? 1 : 0);
    document.SetTreadmillType(fields.treadmill);
    document.SetBicycleType(fields.ergometer);
    document.SetLaudoFrasesSeparadas(fields.reportPhrases ? 1 : 0);
    // The dialog is asked for only when the user picked a treadmill in the list and that treadmill
    // is Digistress (3) or India (5).
    return treadmillChosen && (fields.treadmill == kDigistress || fields.treadmill == kIndia);
}

// ---- Basal ---------------------------------------------------------------------------------

BasalPage::Fields BasalPage::Load(const CMervaneDoc& document)
{
    return {document.GetBasalAcostado() != 0, document.GetBasalSentado() != 0, document.GetBasalParado() != 0};
}

void BasalPage::Save(CMervaneDoc& document, const Fields& fields)
{
    document.SetBasalAcostado(fields.lying ? 1 : 0);
    document.SetBasalSentado(fields.sitting ? 1 : 0);
    document.SetBasalParado(fields.standing ? 1 : 0);
}

}  // namespace zave::settings_pages
