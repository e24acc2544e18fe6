// Build tool: turns a language texts file into a C++ source with the tables of
// <zave/language_tables.h>. Usage:
//   lang_compile <texts file> <output .cpp> <language name> <function name> [export]
// "export" gives the function default visibility, as a language library exports it; without
// it the function stays inside the library that compiles it.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

namespace {

struct Failure {
    std::string message;
};

bool ValidUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (extra == 9 || (extra > 0 && i + extra >= s.size()))
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2)
                return false;
        i += extra + 1;
    }
    return true;
}

class LineReader {
public:
    explicit LineReader(const std::string& line) : line_(line) {}

    void SkipBlanks()
    {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
    }
    std::string Word()
    {
        SkipBlanks();
        const std::size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != '"')
            ++pos_;
        return line_.substr(start, pos_ - start);
    }
    std::uint32_t Number(const char* what)
    {
        const std::string word = Word();
        if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
            throw Failure{std::string("expected ") + what + ", found '" + word + "'"};
        const unsigned long long value = std::stoull(word);
        if (value > 0xFFFFFFFFull)
            throw Failure{std::string(what) + " is too large"};
        return static_cast<std::uint32_t>(value);
    }
    std::string Control()
    {
        const std::string word = Word();
        if (word.empty() || word.find_first_not_of(
                                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
                                std::string::npos)
            throw Failure{"expected a control id or name, found '" + word + "'"};
        if (word.find_first_not_of("0123456789") == std::string::npos)
            return std::to_string(std::stoull(word));  // "01" and "1" are the same control
        return word;
    }
    std::string Quoted()
    {
        SkipBlanks();
        if (pos_ >= line_.size() || line_[pos_] != '"')
            throw Failure{"expected a quoted text"};
        ++pos_;
        std::string text;
        for (;;) {
            if (pos_ >= line_.size())
                throw Failure{"the text has no closing quote"};
            const char c = line_[pos_++];
            if (c == '"')
                break;
            if (c != '\\') {
                text += c;
                continue;
            }
            if (pos_ >= line_.size())
                throw Failure{"the text ends in a backslash"};
            switch (const char e = line_[pos_++]) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            default: throw Failure{std::string("unknown escape \\") + e};
            }
        }
        SkipBlanks();
        if (pos_ != line_.size())
            throw Failure{"unexpected text after the closing quote"};
        if (!ValidUtf8(text))
            throw Failure{"the text is not valid UTF-8"};
        return text;
    }

private:
    const std::string& line_;
    std::size_t pos_ = 0;
};

std::string CLiteral(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += ch;
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);  // always three digits: never ambiguous
            out += octal;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: lang_compile <texts> <output.cpp> <language> <function> [export]\n";
        return 2;
    }
    const std::string input = argv[1];
    const bool exported = argc == 6 && std::string(argv[5]) == "export";

    std::ifstream in(input);
    if (!in) {
        std::cerr << input << ": cannot be read\n";
        return 1;
    }
    std::map<std::uint32_t, std::string> strings;
    std::map<std::pair<std::uint32_t, std::string>, std::string> dialogs;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> menus;
    std::string line;
    int lineNumber = 0;
    int errors = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            LineReader reader(line);
            const std::string kind = reader.Word();
            if (kind.empty() || kind[0] == '#')
                continue;
            bool fresh = true;
            if (kind == "string") {
                const auto id = reader.Number("a string id");
                fresh = strings.emplace(id, reader.Quoted()).second;
            } else if (kind == "dialog") {
                const auto templateId = reader.Number("a template id");
                auto control = reader.Control();
                fresh = dialogs.emplace(std::make_pair(templateId, std::move(control)), reader.Quoted()).second;
            } else if (kind == "menu") {
                const auto menuId = reader.Number("a menu id");
                const auto commandId = reader.Number("a command id");
                fresh = menus.emplace(std::make_pair(menuId, commandId), reader.Quoted()).second;
            } else {
                throw Failure{"unknown entry kind '" + kind + "'"};
            }
            if (!fresh)
                throw Failure{"this entry is already defined above"};
        } catch (const Failure& failure) {
            std::cerr << input << ":" << lineNumber << ": " << failure.message << "\n";
            ++errors;
        }
    }
    if (errors != 0)
        return 1;

    std::ostringstream out;
    out << "// Generated from " << input << " by lang_compile; edit the texts file instead.\n"
        << "#include \"zave/language_tables.h\"\n\nnamespace {\n\n";
    out << "const ZaveStringEntry kStrings[] = {\n";
    for (const auto& [id, text] : strings)
        out << "    {" << id << "u, " << CLiteral(text) << "},\n";
    out << "    {0u, nullptr}};\n\nconst ZaveDialogEntry kDialogs[] = {\n";
    for (const auto& [key, text] : dialogs)
        out << "    {" << key.first << "u, " << CLiteral(key.second) << ", " << CLiteral(text) << "},\n";
    out << "    {0u, nullptr, nullptr}};\n\nconst ZaveMenuEntry kMenus[] = {\n";
    for (const auto& [key, text] : menus)
        out << "    {" << key.first << "u, " << key.second << "u, " << CLiteral(text) << "},\n";
    out << "    {0u, 0u, nullptr}};\n\n";
    out << "const ZaveLanguageTables kTables = {ZAVE_LANGUAGE_TABLES_VERSION, " << CLiteral(argv[3]) << ", "
        << strings.size() << "u, kStrings, " << dialogs.size() << "u, kDialogs, " << menus.size()
        << "u, kMenus};\n\n}  // namespace\n\n";
    out << "extern \"C\" __attribute__((visibility(\"" << (exported ? "default" : "hidden") << "\")))\n"
        << "const ZaveLanguageTables* " << argv[4] << "(void)\n{\n    return &kTables;\n}\n";

    const std::string generated = out.str();
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << generated;
    if (!file) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
