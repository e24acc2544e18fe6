#pragma once
// A named print configuration: which pages a print job of a study holds, which lines the
// headers show and which result pages follow. Each configuration lives in its own XML file,
// "<name>.xml" in the folder of the settings value PrintConfigFiles, one element per item named
// after the configuration ("Temporario_Ecg0" ...).

#include "zave/print/xml_document.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Every selection holds 0 (off) or 1 (on).
struct TConfigPrint {
    static constexpr int kStageRows = 21;  // rows 0 to 20 of the print menu's stage list

    std::array<int, kStageRows> Ecg{};           // 12-lead ECG page of stage row i
    std::array<int, kStageRows> TableMetrics{};  // measurement-table page
    std::array<int, kStageRows> BeepMetrics{};   // beat-measurement page
    std::array<int, kStageRows> BeepCompear{};   // beat-comparison page

    int InstitutionAddress = 0;
    int InstitutionTelephone = 0;
    int InstitutionFax = 0;
    int InstitutionEmail = 0;

    int PatientNationality = 0;
    int PatientSex = 0;
    int PatientDateOfBirth = 0;
    int PatientAddress = 0;
    int PatientTelephone = 0;
    int PatientProfetion = 0;
    int PatientEmail = 0;

    int AmplitudeP = 0;
    int AmplitudeQ = 0;
    int AmplitudeR = 0;
    int AmplitudeS = 0;
    int AmplitudeT = 0;
    int AmplitudeQRS = 0;

    int IntervalPd = 0;
    int IntervalQRSd = 0;
    int IntervalTd = 0;
    int IntervalPRseg = 0;
    int IntervalPRint = 0;
    int IntervalQT = 0;

    int AnalysisSlope = 0;
    int AnalysisAmplitud = 0;

    std::string ProtocolName;  // the exercise protocol the configuration belongs to
    std::string ConfigName;    // the configuration's name as stored in its file

    int UltimaEcg = 0;  // the four page kinds for the test's last stage
    int UltimaTable = 0;
    int UltimaBeep = 0;
    int UltimaCompear = 0;

    int MaximoEcg = 0;  // ... and for the stage of peak effort
    int MaximoTable = 0;
    int MaximoBeep = 0;
    int MaximoCompear = 0;

    bool operator==(const TConfigPrint&) const = default;
};

// The reader and writer of the configuration files. A caller names the control, runs one or a
// few operations and drops it. The control's XML document lasts between its operations: a file
// that cannot be read leaves it as it was, as the configuration files have always behaved.
//
// No operation throws or fails to its caller; what went wrong is logged and kept in
// GetProblems() until the next operation.
class CPrintMenuControl {
public:
    // The working configuration the print menu writes and print planning reads.
    static constexpr const char* kTemporaryConfig = "Temporario";
    // The elements of one configuration.
    static constexpr int kItemCount = 119;
    // Longest name a configuration file accepts (the file name stays within the system's limit).
    static constexpr size_t kMaxNameLength = 200;

    CPrintMenuControl() = default;
    virtual ~CPrintMenuControl() = default;

    // A name that can name a file of the folder and prefix its elements: letters, digits and
    // "_", not starting with a digit. Any other name is refused by the file operations, so a name
    // can never lead out of the folder.
    static bool IsValidConfigName(std::string_view name);

    void SetConfigName(std::string_view name) { name_ = std::string(name); }
    const std::string& GetConfigName() const { return name_; }

    // Reads the named configuration and writes the document back (loading a missing file
    // creates it). An element that is missing keeps the default configuration's value; a
    // selection other than 0 or 1 reads as 1 when it is not 0. A refused name reads the default
    // configuration and touches no file.
    TConfigPrint LoadConfig();
    // Appends the configuration's elements (nothing is removed first) and saves.
    void WriteConfig(const TConfigPrint& config);
    // Removes every element of the configuration and saves; elements of other names stay.
    void RemoveConfig();

    static TConfigPrint GetDefaultConfig();
    // True when the two differ in one of the selections from Ecg to AnalysisAmplitud (the names,
    // the last-stage and the peak groups take no part).
    static bool ConfigsDiffer(const TConfigPrint& a, const TConfigPrint& b);

    // The file of that name in the configuration folder, loaded into or saved from the
    // document. A name that is not a plain file name is refused.
    void OpenFile(std::string_view fileName);
    void SaveFile(std::string_view fileName);

    // The element names of a configuration in the order they are written.
    static std::vector<std::string> ElementNames(std::string_view configName);
    // The path of a file of the configuration folder.
    static std::filesystem::path FolderFile(std::string_view fileName);

    const std::vector<std::string>& GetProblems() const { return problems_; }
    const zave::print::XmlDocument& GetDocument() const { return xml_; }

private:
    void Problem(std::string text);
    bool CheckName();

    zave::print::XmlDocument xml_;
    std::string name_;
    std::vector<std::string> problems_;
};
