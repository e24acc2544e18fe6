#pragma once
// The list of print configuration names and the name used last, kept in "NameConfigPrint.xml"
// in the folder of the settings value MenuPrintComboPath: "count", then "Name0" ... "Name<count-1>"
// and "end". These are the print menu's operations on that file; the menu owns one object for
// its whole life, and the document makes short-lived ones for its own look-ups. Every operation
// but MakeConfigName opens the file first and saves it last, readers included.

#include "zave/print/xml_document.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::print {

class PrintStudy;

class PrintConfigNames {
public:
    static constexpr const char* kFileName = "NameConfigPrint.xml";
    // What the look-up of a protocol's configuration gives when none belongs to it.
    static constexpr const char* kNoConfig = "NoUsed";

    // `message` shows a text to the user (a message box with an OK button); without one the
    // texts only reach the log.
    explicit PrintConfigNames(std::function<void(const std::string&)> message = {});

    // Open shows the path followed by " File XML config could not be opened. It will be
    // created." when the file cannot be read; save shows the path followed by " File XML Config
    // could not be closed." when it cannot be written.
    void OpenNamesFile();
    void SaveNamesFile();

    // The names in file order, as the file holds them now (no open or save), however many and
    // however long. Without a "count" the names are the elements Name0, Name1, ... in a row; a
    // count is held within 0 and the number of elements, and a missing name reads as "".
    std::vector<std::string> ReadNames() const;

    // The names the print menu lists: for a stored study or one whose test started, only those
    // whose configuration belongs to the document's print protocol; otherwise all. Names a
    // configuration file would refuse are never listed. "end" becomes the registry's last-used
    // configuration. The caller sorts the list and selects the last-used name in it.
    std::vector<std::string> FillConfigList(PrintStudy& study);
    std::string ReadLastConfigName();
    void WriteLastConfigName(std::string_view name);
    // Adds a new name and makes it the last one; returns how many equal names were already
    // listed (the file is then left as it was and the caller says so, once per equal name).
    int AddConfigName(std::string_view name);
    // Removes `current` from the names (renumbering the rest from 0); "end" becomes the first
    // name kept, which is returned.
    std::string RemoveConfigName(std::string_view current);

    // Every character but an ASCII letter or digit becomes "_" (each character of a UTF-8 text,
    // however many bytes it takes). A name that would start with a digit or be empty gets a
    // leading "_", and one longer than a configuration file allows is cut to that length, so the
    // result is always a name CPrintMenuControl::IsValidConfigName accepts.
    static std::string MakeConfigName(std::string_view text);

    // A new configuration named after the protocol, with the default selections and bound to
    // it, appended to the names and made the document's current configuration and protocol.
    void CreateConfigForProtocol(std::string_view protocol, PrintStudy& study);
    // The first listed configuration whose protocol is `protocol`, kNoConfig when none.
    std::string FindConfigForProtocol(std::string_view protocol);

    std::filesystem::path FilePath() const;
    const XmlDocument& GetDocument() const { return xml_; }

private:
    void Show(const std::string& text);
    void ReplaceElement(const char* tag, std::string_view text);

    XmlDocument xml_;
    std::function<void(const std::string&)> message_;
};

}  // namespace zave::print
