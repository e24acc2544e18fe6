#include "zave/print/xml_document.h"

#include "zave/codepage.h"
#include "zave/log.h"
#include "zave/paths.h"

#include <pugixml.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace zave::print {

namespace {

// The lead byte gives the number of continuation bytes and the lowest code point that form may
// hold. Overlong forms, surrogates, values above 0x10FFFF and cut-off sequences are rejected.
// Example: C3 A9 gives cp = (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and so valid; C0 80
// gives cp 0, below 0x80, so it is rejected.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last continuation byte. A lone 0xE9 (a two-continuation
        // lead) with nothing after it fails here.
        if (i + extra >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A tag pugixml writes out and reads back: a name start character, then name characters.
bool IsWritableTag(std::string_view tag)
{
    // Example: "Mi menu" fails on the space and "2x" on its first character; bytes of 0x80 and
    // above pass, so UTF-8 names are kept.
    if (tag.empty())
        return false;
    const auto start = static_cast<unsigned char>(tag[0]);
    if (!(std::isalpha(start) || start == '_' || start >= 0x80))
        return false;
    for (const char ch : tag) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80))
            return false;
    }
    return true;
}

// Reads what the "Laudo" tools and this program write: one root element; comments and
// declarations around it are allowed.
std::string CheckParsed(const pugi::xml_document& doc, const pugi::xml_parse_result& result)
{
    if (!result)
        return std::string("not a well-formed XML document (") + result.description() + " at byte " +
               std::to_string(result.offset) + ")";
    int roots = 0;
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            ++roots;
        else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            return "text outside the root element";
    }
    if (roots == 0)
        return "no root element";
    if (roots > 1)
        return "more than one root element";
    return {};
}

}  // namespace

// Examples: "  42 " gives 42 and Number, "42x" gives 42 and Trailing, "+" gives 0 and NotNumber,
// "" gives 0 and Empty, "2147483648" gives INT_MAX and OutOfRange, and "-2147483648" gives INT_MIN
// and Number.
IntText ScanInt(std::string_view text, int& value)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size()) {
        value = 0;
        return IntText::Empty;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = 0;
        return IntText::NotNumber;
    }
    // Accumulation stops at INT_MAX + 1 so that INT_MIN's magnitude still fits before negation;
    // the digits after that are still consumed.
    long long n = 0;
    bool overflow = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (!overflow) {
            n = n * 10 + (text[i] - '0');
            if (n > static_cast<long long>(INT_MAX) + 1)
                overflow = true;
        }
        ++i;
    }
    if (negative)
        n = -n;
    if (overflow || n > INT_MAX || n < INT_MIN) {
        value = negative ? INT_MIN : INT_MAX;
        return IntText::OutOfRange;
    }
    value = static_cast<int>(n);
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i == text.size() ? IntText::Number : IntText::Trailing;
}

struct XmlDocument::Impl {
    pugi::xml_document doc;

    pugi::xml_node Root() { return doc.document_element(); }
    pugi::xml_node Root() const { return doc.document_element(); }
    // After Reset the root is always an element named "unnamed", so Root() returns a real node
    // right after construction.
    void Reset()
    {
        doc.reset();
        doc.append_child("unnamed");
    }
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) { impl_->Reset(); }

XmlDocument::~XmlDocument() = default;

// Parsing into a temporary keeps the current tree when the text is damaged; encoding_auto lets
// pugixml detect the text's encoding.
bool XmlDocument::LoadXml(std::string_view text)
{
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (std::string problem = CheckParsed(parsed, result); !problem.empty()) {
        lastLoad_ = XmlLoadResult::Damaged;
        lastError_ = std::move(problem);
        return false;
    }
    impl_->doc.reset(parsed);
    lastLoad_ = XmlLoadResult::Loaded;
    lastError_.clear();
    return true;
}

// A path that does not exist, or whose status cannot be read, is reported as Missing and is not
// marked damaged. Every later failure marks the file damaged so SaveXml moves it aside.
bool XmlDocument::LoadXmlFile(const fs::path& file)
{
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (!fs::exists(status)) {
        lastLoad_ = XmlLoadResult::Missing;
        lastError_ = "no such file";
        return false;
    }
    const auto fail = [&](std::string why) {
        lastLoad_ = XmlLoadResult::Damaged;
        lastError_ = std::move(why);
        damagedFile_ = file;
        return false;
    };
    if (!fs::is_regular_file(status))
        return fail("not a regular file");
    const auto size = fs::file_size(file, ec);
    if (ec)
        return fail("cannot be read: " + ec.message());
    // The size is checked before the whole file is read into memory.
    if (size > kMaxFileBytes)
        return fail("too large (" + std::to_string(size) + " bytes)");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail(std::string("cannot be opened: ") + std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return fail("cannot be read");
    if (!LoadXml(bytes.str())) {
        damagedFile_ = file;
        return false;
    }
    // A clean reload of the file last marked damaged clears the mark, so a later save just
    // overwrites it.
    if (damagedFile_ == file)
        damagedFile_.clear();
    return true;
}

// Only the root is copied, so comments and declarations read around it are dropped. The
// declaration is written explicitly, and format_no_declaration stops pugixml from adding a second
// one; indentation is four spaces.
std::string XmlDocument::GetXml() const
{
    std::ostringstream out;
    pugi::xml_document copy;
    pugi::xml_node decl = copy.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    copy.append_copy(impl_->Root());
    copy.save(out, "    ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

bool XmlDocument::SaveXml(const fs::path& file)
{
    std::error_code ec;
    // Only the path last marked damaged is moved aside, and the mark is then cleared, so a second
    // save does not rename the new file onto the kept one.
    if (!damagedFile_.empty() && damagedFile_ == file && fs::exists(file, ec)) {
        // The damaged file may still hold what a technician can recover by hand.
        fs::path aside = file;
        aside += ".damaged";
        fs::rename(file, aside, ec);
        // If the damaged file cannot be kept, nothing is written.
        if (ec) {
            lastError_ = "the damaged file could not be kept aside as " + aside.string() + ": " + ec.message();
            return false;
        }
        zave::log::Warning("The damaged file " + file.string() + " was kept as " + aside.string());
        damagedFile_.clear();
    }
    try {
        zave::paths::WriteFileAtomically(file, GetXml());
    } catch (const std::system_error& e) {
        lastError_ = e.what();
        return false;
    }
    lastError_.clear();
    return true;
}

std::string XmlDocument::GetTag() const { return impl_->Root().name(); }

// An invalid tag leaves the root's name as it was and only sets lastError_, so callers must check
// it.
void XmlDocument::SetTag(std::string_view tag)
{
    if (!IsWritableTag(tag)) {
        lastError_ = "not a valid element name: " + std::string(tag);
        return;
    }
    impl_->Root().set_name(std::string(tag).c_str());
}

// Repeated tags add more children; GetChildContent and GetChildIntValue read only the first of
// them.
void XmlDocument::NewChild(std::string_view tag, std::string_view text)
{
    // A tag that could not be read back would make the whole file unreadable.
    if (!IsWritableTag(tag)) {
        lastError_ = "not a valid element name: " + std::string(tag);
        return;
    }
    pugi::xml_node child = impl_->Root().append_child(std::string(tag).c_str());
    child.text().set(std::string(text).c_str());
}

void XmlDocument::NewChildInt(std::string_view tag, int value) { NewChild(tag, std::to_string(value)); }

// The first match is looked up again after each removal instead of stepping from the removed node.
// Returns how many were removed, 0 when none were.
int XmlDocument::RemoveChildren(std::string_view tag)
{
    const std::string name(tag);
    int removed = 0;
    pugi::xml_node root = impl_->Root();
    for (pugi::xml_node child = root.child(name.c_str()); child; child = root.child(name.c_str())) {
        root.remove_child(child);
        ++removed;
    }
    return removed;
}

// nullopt means no such child; a child with no text gives an empty string. Text that is not valid
// UTF-8 is converted from Windows-1252.
std::optional<std::string> XmlDocument::GetChildContent(std::string_view tag) const
{
    const pugi::xml_node child = impl_->Root().child(std::string(tag).c_str());
    if (!child)
        return std::nullopt;
    std::string text = child.text().get();
    if (!IsValidUtf8(text))
        text = Cp1252ToUtf8(text);
    return text;
}

// nullopt only when the child is absent; otherwise value and the result come from ScanInt.
std::optional<IntText> XmlDocument::GetChildIntValue(std::string_view tag, int& value) const
{
    const std::optional<std::string> text = GetChildContent(tag);
    if (!text)
        return std::nullopt;
    return ScanInt(*text, value);
}

// Element children only, in document order, with repeated tags listed once per child.
std::vector<std::string> XmlDocument::ChildTags() const
{
    std::vector<std::string> tags;
    for (pugi::xml_node child = impl_->Root().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            tags.emplace_back(child.name());
    return tags;
}

}  // namespace zave::print
