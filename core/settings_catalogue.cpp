/*
 * Lists the values of the general settings key as one fixed table. Each row gives the value's
 * name, whether it is a DWORD or a string, its default as text, what its reader is left with when
 * the value is missing, and the part of the program that owns it. Catalogue hands out the whole
 * table and FindSetting looks up one row by name. The table itself touches no registry value;
 * settings.cpp does the reading and writing with its own literal names.
 */
#include "zave/core/settings.h"

namespace zave::settings {
namespace {

// One-letter aliases keep each table row on a single line; D marks a DWORD value and S a string
// value.
constexpr ValueType D = ValueType::Dword;
constexpr ValueType S = ValueType::String;

// Owners, by the part of the program that reads and writes the value.
constexpr std::string_view kPreferences = "document preferences (settings pages, scan commands)";
constexpr std::string_view kStartUp = "start-up";
constexpr std::string_view kSampler = "sampler server";
// Exercise also owns SearchTreadmillOnStartup and SearchBicycleOnStartup inside the preference
// block, so a row's owner does not follow from the block it sits in.
constexpr std::string_view kExercise = "exercise test";
// Also owns LastAttendantPos, which SaveSettings writes but LoadSettings does not read.
constexpr std::string_view kDatabase = "patient and study database";
constexpr std::string_view kPrinting = "printing";
constexpr std::string_view kFrame = "main frame";
constexpr std::string_view kDocument = "study document";
// Covers PtvLibrary in the preference block as well as the Ptv rows and the two program paths at
// the end of the table.
constexpr std::string_view kAnalysis = "analysis (late potentials)";

// The fallback of most rows: the reading code keeps whatever its destination already held, as
// SettingsReader does by touching a field only after a successful read. Three rows name a fixed
// fallback instead: MervaneScan_Background falls back to 0x9C4D00, which is its default 10243328
// written in hexadecimal, and LineFilterDefault and SerialPortNumber fall back to their defaults,
// 2 and 0.
constexpr std::string_view kUnchanged = "the reader's own value";
// Used by string rows such as ResourceLibrary, Version and the print paths: a missing value leaves
// the reader with empty text rather than the default shown beside it.
constexpr std::string_view kEmpty = "empty text";

// Defaults are kept as text for both types, so a DWORD default such as DatabasePort's 5432 is a
// string here. The three inverted flags, MervaneScan_UsePCSpeaker, alarmBeep and beepOn, default
// to 0, which SettingsReader reads as on, so systemBeep, alarmBeep and beepOn all start true.
// Treadmill speeds use the hundredths of km/h of PreEffortTreadmillSpeed, so
// RecoveryTreadmillSpeed's 150 is 1.50 km/h.
const std::vector<SettingDefinition> kCatalogue = {
    // The document's preference block, in its reading order.
    {"MervaneScan_UsePCSpeaker", D, "0", kUnchanged, kPreferences},
    {"PreferedKM", D, "1", kUnchanged, kPreferences},
    {"PreferedW", D, "1", kUnchanged, kPreferences},
    {"PreferedMET", D, "1", kUnchanged, kPreferences},
    {"AskNextStage", D, "1", kUnchanged, kPreferences},
    {"AutoNextStage", D, "1", kUnchanged, kPreferences},
    {"AutoPrintNextStage", D, "0", kUnchanged, kPreferences},
    {"LaudoFrasesSeparadas", D, "0", kUnchanged, kPreferences},
    {"BasalAcostado", D, "1", kUnchanged, kPreferences},
    {"BasalSentado", D, "1", kUnchanged, kPreferences},
    {"BasalParado", D, "1", kUnchanged, kPreferences},
    {"LeadFrecuency", D, "1", kUnchanged, kPreferences},
    {"IsWindowsVista", D, "0", kUnchanged, kPreferences},
    {"IsSetOS", D, "0", kUnchanged, kPreferences},
    {"PtvLibrary", D, "0", kUnchanged, kAnalysis},
    {"SearchTreadmillOnStartup", D, "0", kUnchanged, kExercise},
    {"SearchBicycleOnStartup", D, "0", kUnchanged, kExercise},
    {"alarmBeep", D, "0", kUnchanged, kPreferences},
    {"beepOn", D, "0", kUnchanged, kPreferences},
    {"FilterBaseLine", D, "1", kUnchanged, kPreferences},
    {"FilterL", D, "2", kUnchanged, kPreferences},
    {"FilterM", D, "0", kUnchanged, kPreferences},
    {"LastAttendantPos", D, "0", kUnchanged, kDatabase},

    // The other values of the key.
    {"ResourceLibrary", S, "ZAVE-Eng", kEmpty, kStartUp},
    {"Version", S, "1.0", kEmpty, kStartUp},
    {"Duration", D, "1", kUnchanged, kStartUp},
    {"Image", S, "c:\\zave\\temp\\image.dat", kUnchanged, kSampler},
    {"Delete", D, "1", kUnchanged, kSampler},
    {"ErgoProtocolsFileName", S, "c:\\zave\\config\\ErgoProtocols.dat", kEmpty, kExercise},
    {"RecoveryNumber", D, "1", kUnchanged, kExercise},
    {"MervaneScan_Background", D, "10243328", "0x9C4D00", kFrame},
    {"MervaneScan_StaticGrid", D, "1", kUnchanged, kFrame},
    {"MervaneScan_ScanGrid", D, "1", kUnchanged, kFrame},
    {"ProtocolsFileName", S, "c:\\zave\\config\\Protocols.dat", kUnchanged, kDocument},
    {"ScanCloseOK", D, "1", kUnchanged, kDocument},
    {"Marcas", S, "c:\\zave\\marcas\\", kUnchanged, kDocument},
    {"Measurements", S, "c:\\zave\\measurements\\", kUnchanged, kDocument},
    {"DatabasePath", S, "c:\\zave\\database", kUnchanged, kDatabase},
    {"DatabaseFileName", S, "zave.db", kUnchanged, kDatabase},
    // Engine of the database: "SQLite" (the file above) or "PostgreSQL" for a database that
    // the workstations of a clinic share; the password is never kept here.
    {"DatabaseEngine", S, "SQLite", kUnchanged, kDatabase},
    {"DatabaseServer", S, "127.0.0.1", kUnchanged, kDatabase},
    {"DatabasePort", D, "5432", kUnchanged, kDatabase},
    {"DatabaseName", S, "zave", kUnchanged, kDatabase},
    {"DatabaseUser", S, "", kUnchanged, kDatabase},
    {"DataDir", S, "c:\\zave\\data\\", kUnchanged, kDatabase},
    {"DataFileName", D, "0", kUnchanged, kDatabase},
    {"Last_FileName", D, "0", kUnchanged, kDatabase},
    {"LastUsedProtocol", S, "", kUnchanged, kDocument},
    {"LastUsedConfigPrint", S, "", kUnchanged, kDocument},
    {"InstitutionName", S, "", kUnchanged, kDocument},
    {"LineFilterDefault", D, "2", "2", kDocument},
    {"AlarmTachy", D, "180", kUnchanged, kDocument},
    {"AlarmBrady", D, "40", kUnchanged, kDocument},
    {"AlarmSist", D, "220", kUnchanged, kExercise},
    {"AlarmDiast", D, "40", kUnchanged, kExercise},
    {"AlarmSistIncre", D, "40", kUnchanged, kExercise},
    {"AlarmSistDecre", D, "20", kUnchanged, kExercise},
    {"AlarmDiastIncre", D, "20", kUnchanged, kExercise},
    {"AlarmDiastDecre", D, "20", kUnchanged, kExercise},
    {"AlarmBeeping", D, "1", kUnchanged, kExercise},
    {"AlarmBlinking", D, "1", kUnchanged, kExercise},
    {"AutoGenerateID", D, "0", kUnchanged, kDatabase},
    {"NombreApellido", D, "0", kUnchanged, kDatabase},
    {"PatientID_Prefix", S, "", kEmpty, kDatabase},
    {"OperatorID_Prefix", S, "", kEmpty, kDatabase},
    {"DBDF", D, "0", kUnchanged, kDatabase},
    {"PreEffortBicycleLoad", D, "25", kUnchanged, kExercise},
    {"PreEffortBicycleExpectedDuration", D, "120", kUnchanged, kExercise},
    {"PreEffortBicycleDescription", S, "Pre-Esfuerzo", kUnchanged, kExercise},
    {"PreEffortBicycleO2cons", D, "5000", kUnchanged, kExercise},
    // 2.72 km/h is 1.7 mi/h, the pace of the shipped protocols' first stage on a treadmill that
    // takes mi/h to the tenth.
    {"PreEffortTreadmillSpeed", D, "272", kUnchanged, kExercise},
    {"PreEffortTreadmillAngle", D, "0", kUnchanged, kExercise},
    {"PreEffortTreadmillExpectedDuration", D, "120", kUnchanged, kExercise},
    {"PreEffortTreadmillDescription", S, "Pre-Esfuerzo", kUnchanged, kExercise},
    {"PreEffortTreadmillO2cons", D, "25", kUnchanged, kExercise},
    {"RecoveryBicycleLoad", D, "25", kUnchanged, kExercise},
    {"RecoveryBicycleExpectedDuration", D, "60", kUnchanged, kExercise},
    {"RecoveryBicycleDescription", S, "Recuperacion", kUnchanged, kExercise},
    {"RecoveryBicycleO2cons", D, "5000", kUnchanged, kExercise},
    {"RecoveryTreadmillSpeed", D, "150", kUnchanged, kExercise},
    {"RecoveryTreadmillAngle", D, "0", kUnchanged, kExercise},
    {"RecoveryTreadmillExpectedDuration", D, "60", kUnchanged, kExercise},
    {"RecoveryTreadmillDescription", S, "Recuperacion", kUnchanged, kExercise},
    {"RecoveryTreadmillO2cons", D, "20", kUnchanged, kExercise},
    {"RecoveryDuration1", D, "60", kUnchanged, kExercise},
    {"RecoveryDuration2", D, "60", kUnchanged, kExercise},
    {"RecoveryDuration3", D, "60", kUnchanged, kExercise},
    {"RecoveryDuration4", D, "60", kUnchanged, kExercise},
    {"RecoveryDuration5", D, "60", kUnchanged, kExercise},
    {"ErgoProtocolRampaPath", S, "c:\\zave\\config\\", kUnchanged, kExercise},
    {"SerialPortNumber", D, "0", "0", kExercise},
    {"TimeResume", D, "10", kUnchanged, kDatabase},
    {"SaveFormat", D, "0", kUnchanged, kDatabase},
    {"LaudoLibrary", S, "libLodamir.so", kUnchanged, kDatabase},
    {"LaudoComunicationFile", S, "c:\\laudo\\comunica.dat", kUnchanged, kDatabase},
    {"PrintConfigFiles", S, "c:\\zave\\config\\print\\", kEmpty, kPrinting},
    {"MenuPrintComboPath", S, "c:\\zave\\config\\print\\", kEmpty, kPrinting},
    {"LogoFileName", S, "c:\\zave\\config\\logo.bmp", kEmpty, kPrinting},
    {"LogoFileNameRuvo_1", S, "", kEmpty, kPrinting},
    {"LogoFileNameRuvo_2", S, "", kEmpty, kPrinting},
    // Folder of the late-potential input file, relative to the program's working folder.
    {"PtvPath", S, "..\\Db\\DataDir\\Ptv\\", kUnchanged, kAnalysis},
    {"PtvPrintTemporal", D, "1", kUnchanged, kAnalysis},
    {"PtvPrintFrontal", D, "1", kUnchanged, kAnalysis},
    {"PtvPrintFase", D, "1", kUnchanged, kAnalysis},
    // Absolute paths of the late-potential analysis program and the electrode-placement
    // program; empty: the program's own folder.
    {"PtvProgram", S, "", kEmpty, kAnalysis},
    {"ElectrodeProgram", S, "", kEmpty, kAnalysis},
};

}  // namespace

// Returns the whole table by reference, and the reference stays valid for the rest of the run. The
// table is a namespace-scope vector built during static initialization, so static initializers in
// other files must not rely on it.
const std::vector<SettingDefinition>& Catalogue()
{
    return kCatalogue;
}

// Scans the table in order and returns the first row whose name equals name exactly, case
// included, so "AlarmBeep" does not find alarmBeep; returns nullptr when no row matches. The
// pointer stays valid as long as the table does.
const SettingDefinition* FindSetting(std::string_view name)
{
    for (const SettingDefinition& definition : kCatalogue)
        if (definition.name == name)
            return &definition;
    return nullptr;
}

}  // namespace zave::settings
