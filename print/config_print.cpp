/*
 * Reads, writes and removes one print configuration in an XML file named after it, where each
 * field is an element named by the configuration name plus a suffix. Items maps every suffix to a
 * field of a TConfigPrint, so LoadConfig, WriteConfig and ElementNames walk the same elements in
 * the same order. Each of these checks the name before touching a file; problems are logged and
 * gathered in problems_, which every check clears. Loading starts from the defaults, keeps them
 * for missing selections, folds every other selection to 0 or 1, and writes the file back.
 */
#include "zave/print/config_print.h"

#include "zave/log.h"
#include "zave/print/print_settings.h"

using zave::print::IntText;
using zave::print::XmlLoadResult;

namespace {

// One element of a configuration: its suffix and the field it holds.
struct Item {
    // Appended to the configuration name to form the element's tag.
    std::string suffix;
    // Exactly one of selection and text is set for each item.
    int* selection = nullptr;
    std::string* text = nullptr;
};

// The elements in the order the files are written.
std::vector<Item> Items(TConfigPrint& c)
{
    // Entries with one pointer set selection, the second member, so they are int selections; only
    // the first two are text.
    std::vector<Item> items{
        {"_ProtocolName", nullptr, &c.ProtocolName},
        {"_ConfigName", nullptr, &c.ConfigName},
        {"_InstitutionAddress", &c.InstitutionAddress},
        {"_InstitutionEmail", &c.InstitutionEmail},
        {"_InstitutionFax", &c.InstitutionFax},
        {"_InstitutionTelephone", &c.InstitutionTelephone},
        {"_PatientAddress", &c.PatientAddress},
        {"_PatientDateOfBirth", &c.PatientDateOfBirth},
        {"_PatientEmail", &c.PatientEmail},
        {"_PatientProfetion", &c.PatientProfetion},
        {"_PatientNationality", &c.PatientNationality},
        {"_PatientSex", &c.PatientSex},
        {"_PatientTelephone", &c.PatientTelephone},
        {"_AmplitudeP", &c.AmplitudeP},
        {"_AmplitudeQ", &c.AmplitudeQ},
        {"_AmplitudeR", &c.AmplitudeR},
        {"_AmplitudeS", &c.AmplitudeS},
        {"_AmplitudeT", &c.AmplitudeT},
        {"_AmplitudeQRS", &c.AmplitudeQRS},
        {"_IntervalPd", &c.IntervalPd},
        {"_IntervalQRSd", &c.IntervalQRSd},
        {"_IntervalTd", &c.IntervalTd},
        {"_IntervalPRseg", &c.IntervalPRseg},
        {"_IntervalPRint", &c.IntervalPRint},
        {"_IntervalQT", &c.IntervalQT},
        {"_AnalysisSlope", &c.AnalysisSlope},
        {"_AnalysisAmplitud", &c.AnalysisAmplitud},
    };
    // Four selections for each stage row, with the row number in the suffix, as in "_Ecg0".
    for (int i = 0; i < TConfigPrint::kStageRows; ++i) {
        const std::string n = std::to_string(i);
        items.push_back({"_Ecg" + n, &c.Ecg[i]});
        items.push_back({"_TableMetrics" + n, &c.TableMetrics[i]});
        items.push_back({"_BeepMetrics" + n, &c.BeepMetrics[i]});
        items.push_back({"_BeepCompear" + n, &c.BeepCompear[i]});
    }
    items.insert(items.end(), {
                                  {"_UltimaEcg", &c.UltimaEcg},
                                  {"_UltimaTable", &c.UltimaTable},
                                  {"_UltimaBeep", &c.UltimaBeep},
                                  {"_UltimaCompear", &c.UltimaCompear},
                                  {"_MaximoEcg", &c.MaximoEcg},
                                  {"_MaximoTable", &c.MaximoTable},
                                  {"_MaximoBeep", &c.MaximoBeep},
                                  {"_MaximoCompear", &c.MaximoCompear},
                              });
    return items;
}

// The 109 selections that tell one configuration's pages from another's.
std::vector<int> Selections(const TConfigPrint& c)
{
    // The order differs from Items, which does not matter since both sides of a comparison use it.
    // The two text fields and the eight Ultima and Maximo selections are not included.
    std::vector<int> v;
    for (int i = 0; i < TConfigPrint::kStageRows; ++i)
        v.insert(v.end(), {c.Ecg[i], c.TableMetrics[i], c.BeepMetrics[i], c.BeepCompear[i]});
    v.insert(v.end(), {c.InstitutionAddress, c.InstitutionTelephone, c.InstitutionFax, c.InstitutionEmail,
                       c.PatientNationality, c.PatientSex, c.PatientDateOfBirth, c.PatientAddress,
                       c.PatientTelephone, c.PatientProfetion, c.PatientEmail, c.AmplitudeP, c.AmplitudeQ,
                       c.AmplitudeR, c.AmplitudeS, c.AmplitudeT, c.AmplitudeQRS, c.IntervalPd, c.IntervalQRSd,
                       c.IntervalTd, c.IntervalPRseg, c.IntervalPRint, c.IntervalQT, c.AnalysisSlope,
                       c.AnalysisAmplitud});
    return v;
}

}  // namespace

// Only ASCII letters, digits and "_" pass; any byte of a multibyte character fails the test.
bool CPrintMenuControl::IsValidConfigName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    if (name[0] >= '0' && name[0] <= '9')
        return false;  // an element name cannot start with a digit
    for (const char ch : name) {
        const bool ok = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
        if (!ok)
            return false;
    }
    return true;
}

void CPrintMenuControl::Problem(std::string text)
{
    zave::log::Warning(text);
    problems_.push_back(std::move(text));
}

// Clearing here lets each load, write or removal report only its own problems.
bool CPrintMenuControl::CheckName()
{
    problems_.clear();
    if (IsValidConfigName(name_))
        return true;
    Problem("The print configuration name \"" + name_ +
            "\" is refused: a name is made of letters, digits and \"_\" and does not start with a digit");
    return false;
}

std::filesystem::path CPrintMenuControl::FolderFile(std::string_view fileName)
{
    return zave::print::SettingsFolderFile(zave::print::ReadSettingsText("PrintConfigFiles"), fileName);
}

// The scratch configuration only supplies the suffixes; its values are never read.
std::vector<std::string> CPrintMenuControl::ElementNames(std::string_view configName)
{
    TConfigPrint scratch;
    std::vector<std::string> names;
    for (const Item& item : Items(scratch))
        names.push_back(std::string(configName) + item.suffix);
    return names;
}

void CPrintMenuControl::OpenFile(std::string_view fileName)
{
    // A refused name leaves xml_ as it was, unloaded.
    if (!zave::print::IsPlainFileName(fileName)) {
        Problem("The print configuration file name \"" + std::string(fileName) + "\" is refused");
        return;
    }
    const std::filesystem::path path = FolderFile(fileName);
    if (xml_.LoadXmlFile(path))
        return;
    // A damaged file is a problem; a missing one is only logged, since a new configuration has no
    // file yet.
    if (xml_.LastLoadResult() == XmlLoadResult::Damaged)
        Problem("The print configuration file " + path.string() + " is damaged (" + xml_.LastError() +
                "); it is read as empty and will be kept aside as " + path.string() + ".damaged");
    else
        zave::log::Info("The print configuration file " + path.string() + " does not exist yet; it will be created");
}

void CPrintMenuControl::SaveFile(std::string_view fileName)
{
    if (!zave::print::IsPlainFileName(fileName)) {
        Problem("The print configuration file name \"" + std::string(fileName) + "\" is refused");
        return;
    }
    const std::filesystem::path path = FolderFile(fileName);
    if (!xml_.SaveXml(path))
        Problem("The print configuration file " + path.string() + " could not be written: " + xml_.LastError());
}

TConfigPrint CPrintMenuControl::LoadConfig()
{
    TConfigPrint config = GetDefaultConfig();
    // An invalid name returns the defaults without touching any file.
    if (!CheckName())
        return config;
    const std::string file = name_ + ".xml";
    OpenFile(file);

    std::vector<std::string> missing, doubtful;
    for (const Item& item : Items(config)) {
        const std::string tag = name_ + item.suffix;
        if (item.text) {
            const std::optional<std::string> text = xml_.GetChildContent(tag);
            *item.text = text.value_or(std::string());
            if (!text)
                missing.push_back(tag);
            continue;
        }
        // The default value seeds the read.
        int value = *item.selection;
        const std::optional<IntText> read = xml_.GetChildIntValue(tag, value);
        if (!read) {
            missing.push_back(tag);
            continue;
        }
        // A value other than 0 or 1, or one that is not a plain number, is noted, and any nonzero
        // value is stored as 1: "2" is reported and reads as 1.
        if (*read != IntText::Number || (value != 0 && value != 1))
            doubtful.push_back(tag + " = \"" + xml_.GetChildContent(tag).value_or("") + "\"");
        *item.selection = value != 0 ? 1 : 0;
    }
    // A configuration that is not in the file at all is a new one; one that is there in part
    // has lost elements.
    if (!missing.empty() && missing.size() < static_cast<size_t>(kItemCount))
        Problem("The print configuration " + name_ + " lacks " + std::to_string(missing.size()) +
                " of its elements (first " + missing.front() + "); they take the default values");
    if (!doubtful.empty())
        Problem("The print configuration " + name_ + " has " + std::to_string(doubtful.size()) +
                " selections that are not 0 or 1 (first " + doubtful.front() + "); a value other than 0 reads as 1");

    // The file is written back even when nothing changed, which creates a missing file.
    SaveFile(file);
    return config;
}

void CPrintMenuControl::WriteConfig(const TConfigPrint& config)
{
    if (!CheckName())
        return;
    const std::string file = name_ + ".xml";
    OpenFile(file);
    xml_.SetTag("Config");
    // Items takes a non-const reference, so it walks a copy.
    TConfigPrint copy = config;
    for (const Item& item : Items(copy)) {
        const std::string tag = name_ + item.suffix;
        if (item.text)
            xml_.NewChild(tag, *item.text);
        else
            xml_.NewChildInt(tag, *item.selection);
    }
    SaveFile(file);
}

// Only this configuration's elements are removed; others in the same file stay.
void CPrintMenuControl::RemoveConfig()
{
    if (!CheckName())
        return;
    const std::string file = name_ + ".xml";
    OpenFile(file);
    xml_.SetTag("Config");
    for (const std::string& tag : ElementNames(name_))
        xml_.RemoveChildren(tag);
    SaveFile(file);
}

TConfigPrint CPrintMenuControl::GetDefaultConfig()
{
    TConfigPrint c;
    c.Ecg[0] = c.Ecg[1] = c.Ecg[2] = 1;
    c.InstitutionAddress = c.InstitutionTelephone = c.InstitutionFax = c.InstitutionEmail = 1;
    c.PatientNationality = c.PatientSex = c.PatientDateOfBirth = c.PatientAddress = 1;
    c.PatientTelephone = c.PatientProfetion = c.PatientEmail = 1;
    c.UltimaEcg = c.MaximoEcg = 1;
    return c;
}

// True when any of the compared selections differs; names, protocol and the Ultima and Maximo
// selections do not count.
bool CPrintMenuControl::ConfigsDiffer(const TConfigPrint& a, const TConfigPrint& b)
{
    return Selections(a) != Selections(b);
}
