/*
 * Keeps the names file, an XML file in the folder set by "MenuPrintComboPath", that lists print
 * configuration names as elements Name0, Name1, ..., with a "count" element and an "end" element
 * for the last used configuration. Every public operation reloads the file with OpenNamesFile and
 * edits xml_; every one but a duplicate AddConfigName writes it back with SaveNamesFile. The
 * configurations themselves live in CPrintMenuControl files, which are loaded to match names to
 * protocols. Failures go to the log and to the optional message callback.
 */
#include "zave/print/config_names.h"

#include "zave/log.h"
#include "zave/print/config_print.h"
#include "zave/print/print_settings.h"
#include "zave/print/print_study.h"

#include <algorithm>

namespace zave::print {

namespace {

std::string NameTag(int i) { return "Name" + std::to_string(i); }

}  // namespace

PrintConfigNames::PrintConfigNames(std::function<void(const std::string&)> message) : message_(std::move(message))
{
}

// Every message is logged; the callback is called only when one was given.
void PrintConfigNames::Show(const std::string& text)
{
    zave::log::Warning(text);
    if (message_)
        message_(text);
}

std::filesystem::path PrintConfigNames::FilePath() const
{
    return SettingsFolderFile(ReadSettingsText("MenuPrintComboPath"), kFileName);
}

void PrintConfigNames::OpenNamesFile()
{
    const std::filesystem::path path = FilePath();
    // A failed load is reported but not returned, so callers go on with whatever xml_ holds and
    // the next save writes the file.
    if (xml_.LoadXmlFile(path))
        return;
    if (xml_.LastLoadResult() == XmlLoadResult::Damaged)
        zave::log::Warning("The print configuration names file " + path.string() + " is damaged (" +
                           xml_.LastError() + "); it will be kept aside as " + path.string() + ".damaged");
    Show(path.string() + " File XML config could not be opened. It will be created.");
}

void PrintConfigNames::SaveNamesFile()
{
    const std::filesystem::path path = FilePath();
    if (!xml_.SaveXml(path)) {
        zave::log::Warning("The print configuration names file " + path.string() + " could not be written: " +
                           xml_.LastError());
        Show(path.string() + " File XML Config could not be closed.");
    }
}

std::vector<std::string> PrintConfigNames::ReadNames() const
{
    const std::vector<std::string> tags = xml_.ChildTags();
    int count = 0;
    // No value means the file has no count element at all.
    const auto read = xml_.GetChildIntValue("count", count);
    if (!read) {
        // A file written after a failed open has no count yet: its names are the run of
        // elements Name0, Name1, ... that it holds.
        while (std::find(tags.begin(), tags.end(), NameTag(count)) != tags.end())
            ++count;
    } else if (*read != IntText::Number) {
        // A count that is not a plain number is logged, and the value it parsed to is used.
        zave::log::Warning("The print configuration names file holds the count \"" +
                           xml_.GetChildContent("count").value_or("") + "\"; it reads as " + std::to_string(count));
    }
    // A missing name reads as ""; a count beyond the name elements the file holds can only add
    // such names, so it is held to their number.
    const int most = static_cast<int>(
        std::count_if(tags.begin(), tags.end(), [](const std::string& tag) { return tag.starts_with("Name"); }));
    if (count < 0 || count > most) {
        zave::log::Warning("The print configuration names file counts " + std::to_string(count) + " names in " +
                           std::to_string(most) + " name elements");
        count = std::clamp(count, 0, most);
    }
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back(xml_.GetChildContent(NameTag(i)).value_or(std::string()));
    return names;
}

// Removing first leaves exactly one element with this tag.
void PrintConfigNames::ReplaceElement(const char* tag, std::string_view text)
{
    xml_.RemoveChildren(tag);
    xml_.NewChild(tag, text);
}

std::vector<std::string> PrintConfigNames::FillConfigList(PrintStudy& study)
{
    OpenNamesFile();
    // For a stored study or a started test, only configurations whose protocol is the job's
    // protocol are listed; each name costs a load of its configuration file.
    const bool finished = study.IsStoredStudy() || study.IsTestStarted();
    const std::string protocol = study.GetPrintJobState().printProtocolName;
    std::vector<std::string> listed;
    for (const std::string& name : ReadNames()) {
        if (!CPrintMenuControl::IsValidConfigName(name)) {
            zave::log::Warning("The print configuration name \"" + name + "\" of the names file is not listed");
            continue;
        }
        if (finished) {
            CPrintMenuControl control;
            control.SetConfigName(name);
            if (control.LoadConfig().ProtocolName != protocol)
                continue;
        }
        listed.push_back(name);
    }
    // The last used configuration is written into "end" on every listing.
    ReplaceElement("end", study.GetLastUsedConfigPrint());
    SaveNamesFile();
    return listed;
}

std::string PrintConfigNames::ReadLastConfigName()
{
    OpenNamesFile();
    std::string last = xml_.GetChildContent("end").value_or(std::string());
    SaveNamesFile();
    return last;
}

void PrintConfigNames::WriteLastConfigName(std::string_view name)
{
    OpenNamesFile();
    ReplaceElement("end", name);
    SaveNamesFile();
}

int PrintConfigNames::AddConfigName(std::string_view name)
{
    OpenNamesFile();
    const std::vector<std::string> names = ReadNames();
    // A name already listed returns how many times it is listed and leaves the file unwritten; 0
    // means it was added.
    const int equal = static_cast<int>(std::count(names.begin(), names.end(), std::string(name)));
    if (equal > 0)
        return equal;
    const int n = static_cast<int>(names.size());
    // The new element takes the next index, n being the number of names ReadNames returned.
    xml_.NewChild(NameTag(n), name);
    ReplaceElement("count", std::to_string(n + 1));
    ReplaceElement("end", name);
    SaveNamesFile();
    return 0;
}

std::string PrintConfigNames::RemoveConfigName(std::string_view current)
{
    OpenNamesFile();
    const std::vector<std::string> names = ReadNames();
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (name != current)
            kept.push_back(name);
    // Only the elements of the names ReadNames returned are removed; the kept names are then
    // renumbered from Name0 with no gaps, and every copy of current is gone.
    for (size_t i = 0; i < names.size(); ++i)
        xml_.RemoveChildren(NameTag(static_cast<int>(i)));
    xml_.RemoveChildren("count");
    xml_.RemoveChildren("end");
    for (size_t i = 0; i < kept.size(); ++i)
        xml_.NewChild(NameTag(static_cast<int>(i)), kept[i]);
    xml_.NewChildInt("count", static_cast<int>(kept.size()));
    const std::string first = kept.empty() ? std::string() : kept.front();
    // The first kept name, or "" when none is left, becomes the last used one and is returned.
    xml_.NewChild("end", first);
    SaveNamesFile();
    return first;
}

// ASCII letters and digits stay; any other character becomes one "_". For example "Step 2" gives
// "Step_2", and "2ñ" gives "2_" and then "_2_" for the leading digit.
std::string PrintConfigNames::MakeConfigName(std::string_view text)
{
    std::string name;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        name += alnum ? static_cast<char>(c) : '_';
        // A character of several bytes is one character: skip its continuation bytes.
        size_t length = 1;
        // A lead byte from 0xC0 to 0xF7 sets the sequence length; only bytes of the form 10xxxxxx
        // are consumed, so a cut sequence ends early and a stray continuation byte is one
        // character.
        if (c >= 0xC0 && c < 0xF8)
            length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        size_t k = 1;
        while (k < length && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
            ++k;
        i += k;
    }
    // The made name must be one a configuration file takes, or the configuration made for a
    // protocol would never be found again: it may not start with a digit, be empty, or be
    // longer than a file name can be.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        name.insert(name.begin(), '_');
    // Truncation comes after the "_" prefix, so the limit holds for the final name.
    if (name.size() > CPrintMenuControl::kMaxNameLength)
        name.resize(CPrintMenuControl::kMaxNameLength);
    return name;
}

// The names file is written before the configuration file, and the name is appended without a
// search for an existing entry. The new configuration is the default one tagged with the protocol,
// and the print job and the study's last used protocol are set to it.
void PrintConfigNames::CreateConfigForProtocol(std::string_view protocol, PrintStudy& study)
{
    OpenNamesFile();
    const int n = static_cast<int>(ReadNames().size());
    const std::string name = MakeConfigName(protocol);
    xml_.NewChild(NameTag(n), name);
    ReplaceElement("count", std::to_string(n + 1));
    ReplaceElement("end", name);
    SaveNamesFile();

    CPrintMenuControl control;
    control.SetConfigName(name);
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    config.ConfigName = name;
    config.ProtocolName = std::string(protocol);
    control.WriteConfig(config);

    TPrintJobState& state = study.GetPrintJobState();
    state.printProtocolName = std::string(protocol);
    state.printConfigName = name;
    study.SetLastUsedProtocol(std::string(protocol));
}

std::string PrintConfigNames::FindConfigForProtocol(std::string_view protocol)
{
    // kNoConfig is returned when no listed configuration has this protocol; otherwise the first
    // match in file order wins.
    std::string result = kNoConfig;
    OpenNamesFile();
    for (const std::string& name : ReadNames()) {
        if (!CPrintMenuControl::IsValidConfigName(name))
            continue;
        CPrintMenuControl control;
        control.SetConfigName(name);
        if (control.LoadConfig().ProtocolName == protocol) {
            result = name;
            break;
        }
    }
    SaveNamesFile();
    return result;
}

}  // namespace zave::print
