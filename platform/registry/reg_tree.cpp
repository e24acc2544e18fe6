/*
 * Converts between the .reg text of one root and its RegKeyNode tree. ParseRegFile first joins
 * continuation lines into logical lines. It then reads a header, key sections and value lines,
 * creates missing subkeys as it goes, and throws RegFileError through Fail with the number of the
 * logical line. FormatRegFile walks the tree depth-first through FormatKey. Quote and ReadQuoted
 * handle the same four escapes. Names compare case-insensitively by lower-casing single bytes, so
 * only ASCII letters fold.
 */
#include "zave/registry/reg_tree.h"

#include "zave/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zave::registry {

namespace {

// Casts through unsigned char so that bytes above 127, as in UTF-8 text, never reach std::tolower
// as negative values.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

[[noreturn]] void Fail(std::size_t line, const std::string& why)
{
    throw RegFileError("line " + std::to_string(line) + ": " + why);
}

// Reads a quoted text starting at text[pos] == '"'; returns the unescaped text and moves pos
// past the closing quote.
std::string ReadQuoted(std::string_view text, std::size_t& pos, std::size_t line)
{
    std::string out;
    // Skips the opening quote, which the caller has already checked.
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the very last character leaves the loop and is reported as an unclosed
        // text.
        if (pos >= text.size())
            break;
        const char e = text[pos++];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        // Only the four escapes that Quote writes are accepted; any other one, such as \t, fails
        // the whole file.
        default: Fail(line, std::string("unknown escape \\") + e);
        }
    }
    Fail(line, "a quoted text is not closed");
}

std::string Quote(std::string_view text)
{
    // Escapes only backslash, quote, newline and carriage return, so a value's text stays on one
    // line of the file; all other bytes, UTF-8 included, are written unchanged.
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads comma-separated pairs, e.g. "0A, ff" gives {0x0a, 0xff}. Spaces are allowed around each
// comma, and empty text gives no bytes.
std::vector<BYTE> ParseHexBytes(std::string_view text, std::size_t line)
{
    std::vector<BYTE> bytes;
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skipSpace();
    while (i < text.size()) {
        // A lone last digit, as in "0a,f", fails here.
        if (i + 1 >= text.size())
            Fail(line, "a byte needs two hex digits");
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            Fail(line, "bad hex byte");
        bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
        i += 2;
        skipSpace();
        // A comma is required between bytes; a comma after the last byte is also accepted, because
        // the loop then ends.
        if (i < text.size()) {
            if (text[i] != ',')
                Fail(line, "bytes must be separated by commas");
            ++i;
            skipSpace();
        }
    }
    return bytes;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Writes the key's section even when the key has no values, so empty keys are kept. Values follow
// in stored order, then each subkey in the map's case-insensitive order, with its path extended
// from the parent's, e.g. "HKEY_CURRENT_USER\\Software\\Zave".
void FormatKey(const RegKeyNode& key, const std::string& path, std::string& out)
{
    out += "\n[" + path + "]\n";
    for (const auto& v : key.values) {
        // The default value, which has an empty name, is written as @; ParseRegFile maps @ back to
        // an empty name.
        out += v.name.empty() ? std::string("@") : Quote(v.name);
        out += '=';
        if (v.type == REG_SZ) {
            out += Quote(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            // Reassembles the little-endian bytes, e.g. 2a 00 00 00 gives 42, written as
            // dword:0000002a. The top byte is widened to DWORD before its shift.
            const DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (DWORD(v.data[3]) << 24);
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            out += buf;
        } else {
            // REG_BINARY uses plain hex:; any other type writes its number in decimal, e.g.
            // hex(0): for REG_NONE.
            out += v.type == REG_BINARY ? "hex:" : "hex(" + std::to_string(v.type) + "):";
            for (std::size_t i = 0; i < v.data.size(); ++i) {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
                if (i)
                    out += ',';
                out += buf;
            }
        }
        out += '\n';
    }
    for (const auto& [name, child] : key.subkeys)
        FormatKey(*child, path + "\\" + child->name, out);
}

}  // namespace

// Orders byte by byte after folding ASCII case, so "Abc" and "abc" are one map key; the spelling
// inserted first stays in the node's name.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Linear search that returns the first case-insensitive match; values live in a vector so that
// their order is kept.
RegValue* RegKeyNode::FindValue(std::string_view valueName)
{
    for (auto& v : values)
        if (EqualsNoCase(v.name, valueName))
            return &v;
    return nullptr;
}

RegKeyNode* RegKeyNode::FindSubkey(std::string_view subkeyName)
{
    // The map's comparator makes this lookup case-insensitive.
    const auto it = subkeys.find(std::string(subkeyName));
    return it == subkeys.end() ? nullptr : it->second.get();
}

// Walks from backslash to backslash, e.g. "\\a\\\\b\\" gives {"a", "b"}. The loop runs while start
// <= size so that the part after the last backslash is taken; "" gives no parts.
std::vector<std::string> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void ParseRegFile(std::string_view text, std::string_view rootName, RegKeyNode& root)
{
    // Join continuation lines (a trailing backslash after hex bytes) first, keeping the number
    // of the line where each logical line starts for the messages.
    std::vector<std::pair<std::size_t, std::string>> lines;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    bool continuing = false;
    // Physical lines are numbered from 1. A text ending in a newline yields one last empty line,
    // which the second pass skips.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        // Drops a carriage return so that files with CRLF line endings read the same.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        std::string_view trimmed = Trim(raw);
        // Only hex data is written across lines; a quoted value always ends with its quote.
        const bool continues = !trimmed.empty() && trimmed.back() == '\\' && !trimmed.starts_with('[');
        // E.g. "hex:01,02,\\" followed by "  03" becomes "hex:01,02,03", numbered with the first
        // line's number. A key line ending in a backslash is never joined.
        if (continues)
            trimmed.remove_suffix(1);
        if (continuing)
            lines.back().second += std::string(trimmed);
        else
            lines.emplace_back(lineNo, std::string(trimmed));
        continuing = continues;
        if (end == text.size())
            break;
    }

    bool headerSeen = false;
    RegKeyNode* current = nullptr;
    for (const auto& [number, line] : lines) {
        std::string_view l = line;
        // Three leading bytes are dropped, but only before the header, so a file saved with them
        // still reads.
        if (!headerSeen && l.starts_with("\xEF\xBB\xBF"))
            l.remove_prefix(3);
        // Empty lines, and lines starting with ';', are skipped both before and after the header.
        if (l.empty() || l.front() == ';')
            continue;
        if (!headerSeen) {
            // The first meaningful line must be one of the two headers; FormatRegFile always
            // writes the first one.
            if (l != kHeader && l != "REGEDIT4")
                Fail(number, "not a registry file");
            headerSeen = true;
            continue;
        }
        if (l.front() == '[') {
            if (l.back() != ']')
                Fail(number, "a key line must end with ']'");
            // The section path must start with this root's name, in any case. Each further part is
            // found or created, so repeated sections merge into one key, and a section naming the
            // root alone selects the root node itself.
            const auto parts = SplitKeyPath(l.substr(1, l.size() - 2));
            if (parts.empty() || !EqualsNoCase(parts.front(), rootName))
                Fail(number, "key outside " + std::string(rootName));
            current = &root;
            for (std::size_t i = 1; i < parts.size(); ++i) {
                RegKeyNode* next = current->FindSubkey(parts[i]);
                if (!next) {
                    auto node = std::make_unique<RegKeyNode>();
                    node->name = parts[i];
                    next = node.get();
                    current->subkeys.emplace(parts[i], std::move(node));
                }
                current = next;
            }
            continue;
        }
        if (!current)
            Fail(number, "a value before the first key");
        RegValue value;
        std::size_t p = 0;
        if (l.front() == '@') {
            p = 1;
        } else if (l.front() == '"') {
            value.name = ReadQuoted(l, p, number);
        } else {
            Fail(number, "unrecognised line");
        }
        // p now stands just after the name: at 1 after @, or just past the closing quote.
        if (p >= l.size() || l[p] != '=')
            Fail(number, "'=' expected after the value name");
        const std::string_view data = Trim(l.substr(p + 1));
        if (data.starts_with('"')) {
            std::size_t q = 0;
            const std::string s = ReadQuoted(data, q, number);
            // Only spaces may follow the closing quote.
            if (!Trim(data.substr(q)).empty())
                Fail(number, "text after a quoted value");
            value.type = REG_SZ;
            value.data.assign(s.begin(), s.end());
        } else if (data.starts_with("dword:")) {
            const std::string_view digits = data.substr(6);
            // Eight hex digits at most fit a DWORD, so d cannot overflow, e.g. dword:2a gives 42.
            if (digits.empty() || digits.size() > 8)
                Fail(number, "a dword needs 1 to 8 hex digits");
            DWORD d = 0;
            for (const char c : digits) {
                const int h = HexDigit(c);
                if (h < 0)
                    Fail(number, "bad dword digit");
                d = d * 16 + static_cast<DWORD>(h);
            }
            value.type = REG_DWORD;
            // Stored little-endian, like all REG_DWORD data in the tree.
            value.data = {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)};
        } else if (data.starts_with("hex:")) {
            value.type = REG_BINARY;
            value.data = ParseHexBytes(data.substr(4), number);
        } else if (data.starts_with("hex(")) {
            const std::size_t close = data.find("):");
            if (close == std::string_view::npos)
                Fail(number, "bad typed hex value");
            DWORD type = 0;
            // The type inside hex(...) is read as hex digits; an empty one, as in hex():, gives
            // type 0.
            for (const char c : data.substr(4, close - 4)) {
                const int h = HexDigit(c);
                if (h < 0)
                    Fail(number, "bad value type");
                type = type * 16 + static_cast<DWORD>(h);
            }
            value.type = type;
            value.data = ParseHexBytes(data.substr(close + 2), number);
        } else {
            Fail(number, "unrecognised value");
        }
        // A value named twice in one key replaces the earlier one and keeps its position; names
        // compare case-insensitively.
        if (RegValue* existing = current->FindValue(value.name))
            *existing = std::move(value);
        else
            current->values.push_back(std::move(value));
    }
    // Reached when the text holds only blank or comment lines.
    if (!headerSeen)
        throw RegFileError("the file is empty or has no registry header");
}

std::string FormatRegFile(const RegKeyNode& root, std::string_view rootName)
{
    // Starts from the root's subkeys, each written with its full path under rootName.
    std::string out(kHeader);
    out += '\n';
    for (const auto& [name, child] : root.subkeys)
        FormatKey(*child, std::string(rootName) + "\\" + child->name, out);
    return out;
}

}  // namespace zave::registry
