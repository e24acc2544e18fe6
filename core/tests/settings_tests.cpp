/*
 * Tests loading and saving settings against a registry that is reset for each test. The seed must
 * hold exactly the catalogue's values with their initial contents, and a first load must give the
 * default block. Inverted flags are checked, as are flags saved as 0 or 1 and values that are
 * missing. Print formats are read and written in their own keys, and a save that cannot open a key
 * logs it without creating the key.
 */
#include "zave/core/settings.h"

#include "zave/testing/temp_data_root.h"
#include "zave/paths.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

namespace settings = zave::settings;

// A first run of its own: a fresh data root seeded with the default settings.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset happens in both SetUp and TearDown, so no registry state passes between tests.
        zave::registry::ResetForTests();
        ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, settings::kGeneralKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    }
    void TearDown() override
    {
        key.Close();
        zave::registry::ResetForTests();
    }

    // A failed query is reported with the value's name, and the untouched starting value is
    // returned.
    DWORD Dword(const char* name) const
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(key.QueryDWORDValue(name, value), ERROR_SUCCESS) << name;
        return value;
    }
    void Set(const char* name, DWORD value) { ASSERT_EQ(key.SetDWORDValue(name, value), ERROR_SUCCESS); }

    // Reads the program log under the data root.
    static std::string Log()
    {
        std::ifstream in(zave::paths::DataRoot() / "log" / "zave.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // root is declared first, so it is built before the key is opened and destroyed after the key.
    zave::testing::TempDataRoot root;
    CRegKey key;
    settings::PreferenceBlock prefs;
    CPrintFormat normal, flash;
};

TEST_F(Settings, TheSeedHoldsEveryValueOfTheCatalogue)
{
    // Each catalogue entry must be present with its type. DWORD entries are compared as decimal
    // text against the initial value.
    for (const auto& definition : settings::Catalogue()) {
        const std::string name(definition.name);
        DWORD type = REG_NONE;
        ASSERT_EQ(key.QueryValueType(name.c_str(), &type), ERROR_SUCCESS) << name;
        if (definition.type == settings::ValueType::Dword) {
            EXPECT_EQ(type, REG_DWORD) << name;
            EXPECT_EQ(std::to_string(Dword(name.c_str())), definition.initial) << name;
        } else {
            std::string text;
            EXPECT_EQ(key.QueryStringValue(name.c_str(), text), ERROR_SUCCESS) << name;
            EXPECT_EQ(text, definition.initial) << name;
        }
    }
    // ... and nothing the catalogue does not know.
    std::string name;
    // In the other direction, every value in the key must be known to the catalogue.
    for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i)
        EXPECT_NE(settings::FindSetting(name), nullptr) << name;

    // Both print format keys must load as the default format and hold every print format value as
    // a DWORD.
    for (const char* keyPath : {settings::kNormalPrintFormatKey, settings::kFlashPrintFormatKey}) {
        EXPECT_EQ(CPrintFormat::Load(keyPath), CPrintFormat()) << keyPath;
        CRegKey formatKey;
        ASSERT_EQ(formatKey.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ), ERROR_SUCCESS);
        for (const auto value : settings::kPrintFormatValues) {
            DWORD type = REG_NONE;
            EXPECT_EQ(formatKey.QueryValueType(std::string(value).c_str(), &type), ERROR_SUCCESS) << value;
            EXPECT_EQ(type, REG_DWORD) << value;
        }
    }
}

TEST_F(Settings, FirstRunLoadsThePreferenceBlockItStartsWith)
{
    settings::PreferenceBlock loaded;
    // The block is changed before loading, so the comparison proves the load overwrote these
    // fields.
    loaded.preferedKM = 0;
    loaded.beepOn = false;
    settings::LoadSettings(loaded, normal, flash);
    EXPECT_EQ(loaded, settings::PreferenceBlock());
}

TEST_F(Settings, InvertedFlagsRoundTrip)
{
    const struct {
        DWORD stored;
        bool on;
        DWORD saved;
    } cases[] = {{0, true, 0}, {1, false, 1}, {2, true, 0}, {0xFFFFFFFF, true, 0}};
    for (const auto& c : cases) {
        for (const char* name : {"beepOn", "alarmBeep", "MervaneScan_UsePCSpeaker"})
            Set(name, c.stored);
        settings::PreferenceBlock p;
        settings::LoadSettings(p, normal, flash);
        EXPECT_EQ(p.beepOn, c.on) << c.stored;
        EXPECT_EQ(p.alarmBeep, c.on) << c.stored;
        EXPECT_EQ(p.systemBeep, c.on) << c.stored;  // 1 is the PC speaker tone
        settings::SaveSettings(p, normal, flash);
        for (const char* name : {"beepOn", "alarmBeep", "MervaneScan_UsePCSpeaker"})
            EXPECT_EQ(Dword(name), c.saved) << name << " stored " << c.stored;
    }
}

TEST_F(Settings, LoadThenSaveWritesFlagsAsZeroOrOneAndNumbersUnchanged)
{
    const char* flags[] = {"PreferedKM",   "PreferedW",    "PreferedMET",    "AskNextStage", "AutoNextStage",
                           "AutoPrintNextStage", "LaudoFrasesSeparadas", "BasalAcostado", "BasalSentado",
                           "BasalParado",  "IsWindowsVista", "IsSetOS"};
    for (const char* name : flags)
        Set(name, 7);
    Set("BasalParado", 0);
    // 256 cut to a byte would read as 0; as a flag it must load as on and save as 1.
    Set("PreferedW", 256);  // a flag that would read as 0 if it were cut to a byte
    Set("LeadFrecuency", 11);
    Set("SearchTreadmillOnStartup", 5);
    Set("SearchBicycleOnStartup", 1);
    Set("FilterBaseLine", 2);
    Set("FilterL", 1);
    Set("FilterM", 1);
    Set("PtvLibrary", 3);
    Set("LastAttendantPos", 42);

    settings::LoadSettings(prefs, normal, flash);
    // LastAttendantPos is written but not loaded. PtvLibrary is loaded but never written, so the
    // stored 3 survives saving 1.
    EXPECT_EQ(prefs.lastAttendantPos, 0);  // not part of the load
    EXPECT_EQ(prefs.ptvLibrary, 3);
    prefs.lastAttendantPos = 9;
    prefs.ptvLibrary = 1;
    settings::SaveSettings(prefs, normal, flash);

    for (const char* name : flags)
        EXPECT_EQ(Dword(name), std::string(name) == "BasalParado" ? 0u : 1u) << name;
    EXPECT_EQ(Dword("LeadFrecuency"), 11u);
    EXPECT_EQ(Dword("SearchTreadmillOnStartup"), 5u);
    EXPECT_EQ(Dword("SearchBicycleOnStartup"), 1u);
    EXPECT_EQ(Dword("FilterBaseLine"), 2u);
    EXPECT_EQ(Dword("FilterL"), 1u);
    EXPECT_EQ(Dword("FilterM"), 1u);
    EXPECT_EQ(Dword("LastAttendantPos"), 9u);
    EXPECT_EQ(Dword("PtvLibrary"), 3u);  // never written
}

TEST_F(Settings, AMissingValueLeavesWhatTheBlockHeld)
{
    for (const char* name : {"PreferedKM", "LeadFrecuency", "beepOn", "FilterL"})
        ASSERT_EQ(key.DeleteValue(name), ERROR_SUCCESS);
    // The block is preset to values that differ from the seed, so a load that wrote defaults for
    // the deleted values would show.
    prefs.preferedKM = 0;
    prefs.leadFrecuency = 6;
    prefs.beepOn = false;
    prefs.filterL = 1;
    settings::LoadSettings(prefs, normal, flash);
    EXPECT_EQ(prefs.preferedKM, 0);
    EXPECT_EQ(prefs.leadFrecuency, 6);
    EXPECT_FALSE(prefs.beepOn);
    EXPECT_EQ(prefs.filterL, 1u);
    // The untouched PreferedW is still read from the seed.
    EXPECT_EQ(prefs.preferedW, 1);  // still read

    // Without the key nothing is read at all, and the block keeps every value.
    key.Close();
    CRegKey parent;
    ASSERT_EQ(parent.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE"), ERROR_SUCCESS);
    // With the General key gone, loading changes nothing in the block.
    ASSERT_EQ(parent.RecurseDeleteKey("General"), ERROR_SUCCESS);
    settings::PreferenceBlock before = prefs;
    settings::LoadSettings(prefs, normal, flash);
    EXPECT_EQ(prefs, before);
}

TEST_F(Settings, PrintFormatsAreReadAndWrittenInTheirOwnKeys)
{
    // Registry order Rows, Colums, Speed, RithmCh, FirstLead, Format, BkFormat, mmPermV, ...
    const CPrintFormat custom(/*rows*/ 6, /*colums*/ 2, /*format*/ 0x20, /*speed*/ 50, /*rithmCh*/ 0xFFFF,
                              /*firstLead*/ 256, /*bkFormat*/ 0x600, /*mmPermV*/ 200, 1, 0, 1, 1);
    custom.Save(settings::kFlashPrintFormatKey);
    CRegKey flashKey;
    ASSERT_EQ(flashKey.Open(HKEY_LOCAL_MACHINE, settings::kFlashPrintFormatKey), ERROR_SUCCESS);
    const DWORD expected[12] = {6, 2, 50, 0xFFFF, 256, 0x20, 0x600, 200, 1, 0, 1, 1};
    for (int i = 0; i < 12; ++i) {
        DWORD value = 0;
        ASSERT_EQ(flashKey.QueryDWORDValue(std::string(settings::kPrintFormatValues[i]).c_str(), value),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, expected[i]) << settings::kPrintFormatValues[i];
        // The enumeration shows the values in the order they were first written.
        std::string name;
        // Enumeration index i must give the i-th name, proving the order of writing.
        ASSERT_EQ(flashKey.EnumValue(static_cast<DWORD>(i), name), ERROR_SUCCESS);
        EXPECT_EQ(name, settings::kPrintFormatValues[i]);
    }

    // flash is read from its own key, and normal stays the default.
    settings::LoadSettings(prefs, normal, flash);
    EXPECT_EQ(flash, custom);
    EXPECT_EQ(flash.GetFormat(), 0x20);
    EXPECT_EQ(flash.GetSpeed(), 50);
    EXPECT_EQ(normal, CPrintFormat());

    // Saving writes normal from custom and flash as the default format.
    settings::SaveSettings(prefs, custom, CPrintFormat());
    EXPECT_EQ(CPrintFormat::Load(settings::kNormalPrintFormatKey), custom);
    EXPECT_EQ(CPrintFormat::Load(settings::kFlashPrintFormatKey), CPrintFormat());
}

TEST_F(Settings, AWriteThatCannotHappenIsLogged)
{
    key.Close();
    CRegKey parent;
    ASSERT_EQ(parent.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE"), ERROR_SUCCESS);
    ASSERT_EQ(parent.RecurseDeleteKey("General"), ERROR_SUCCESS);
    // With General and NormalPrintFormat deleted, the save must log each key it cannot open.
    ASSERT_EQ(parent.RecurseDeleteKey("NormalPrintFormat"), ERROR_SUCCESS);

    settings::SaveSettings(prefs, normal, flash);
    const std::string log = Log();
    EXPECT_NE(log.find("Software\\Quenvar\\ZAVE\\General cannot be opened"), std::string::npos) << log;
    EXPECT_NE(log.find("Software\\Quenvar\\ZAVE\\NormalPrintFormat cannot be opened"), std::string::npos) << log;
    // Keys are never created by saving.
    CRegKey general;
    // The save must not have recreated the General key.
    EXPECT_EQ(general.Open(HKEY_LOCAL_MACHINE, settings::kGeneralKey), ERROR_FILE_NOT_FOUND);
}

}  // namespace
