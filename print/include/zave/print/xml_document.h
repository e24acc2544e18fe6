#pragma once
// The small XML kit the print configuration files and the configuration names file are kept
// with: one root element whose children are flat elements holding a text. A document loads and
// saves whole files; a file that cannot be read leaves the document as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::print {

enum class XmlLoadResult {
    Loaded,
    Missing,  // no such file: a normal first use
    Damaged,  // there is a file, but it is not a readable document of this kind
};

// How a decimal integer was read the way "%d" scans it: leading blanks and a sign allowed,
// reading stops at the first character that is not a digit.
enum class IntText {
    Number,    // nothing but the number (and blanks around it)
    Trailing,  // a number followed by other characters: the number counts
    NotNumber, // text that does not begin with a number: reads as 0
    Empty,     // no text: reads as 0
    OutOfRange,// more digits than an int holds: held at the int's limit
};
IntText ScanInt(std::string_view text, int& value);

class XmlDocument {
public:
    // Files beyond this size are not read: no document of this kind comes near it.
    static constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

    XmlDocument();  // an empty root element "unnamed"
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the content with the file's; true when it was read and parsed. On failure the
    // content stays and LastError() says why. A damaged file is remembered, so that a later save
    // to the same path first moves it aside to "<file>.damaged" instead of destroying it.
    bool LoadXmlFile(const std::filesystem::path& file);
    // Parses a text in memory with the same checks as a file.
    bool LoadXml(std::string_view text);
    // Writes the document (UTF-8) atomically; false with LastError() when it was not written.
    bool SaveXml(const std::filesystem::path& file);
    std::string GetXml() const;

    XmlLoadResult LastLoadResult() const { return lastLoad_; }
    const std::string& LastError() const { return lastError_; }

    std::string GetTag() const;
    void SetTag(std::string_view tag);

    // Children of the root element, by tag; tags are compared exactly.
    void NewChild(std::string_view tag, std::string_view text);
    void NewChildInt(std::string_view tag, int value);  // written with "%d"
    int RemoveChildren(std::string_view tag);           // every child of that tag; returns how many
    // The text of the first child of that tag, nothing when there is none. A text that is not
    // valid UTF-8 is taken as Windows Latin-1, the code page older files were written in.
    std::optional<std::string> GetChildContent(std::string_view tag) const;
    // The integer of the first child of that tag read as "%d" reads it; the target is left
    // untouched (and nothing is returned) when there is no such child.
    std::optional<IntText> GetChildIntValue(std::string_view tag, int& value) const;
    std::vector<std::string> ChildTags() const;  // in document order

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    XmlLoadResult lastLoad_ = XmlLoadResult::Missing;
    std::string lastError_;
    std::filesystem::path damagedFile_;
};

}  // namespace zave::print
