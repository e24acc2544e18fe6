#pragma once
// The in-memory form of one registry root and its .reg text form.

#include "zave/wintypes.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zave::registry {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
bool EqualsNoCase(std::string_view a, std::string_view b);

struct RegValue {
    std::string name;  // "" is the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;  // REG_SZ: UTF-8 without terminator; REG_DWORD: 4 bytes little-endian
};

struct RegKeyNode {
    std::string name;
    std::map<std::string, std::unique_ptr<RegKeyNode>, CaseInsensitiveLess> subkeys;
    std::vector<RegValue> values;

    RegValue* FindValue(std::string_view valueName);
    RegKeyNode* FindSubkey(std::string_view subkeyName);
};

// A .reg file that cannot be read: says which line and why.
class RegFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the text of a .reg file whose sections all lie below rootName
// ("HKEY_LOCAL_MACHINE"). Throws RegFileError on anything it does not understand.
void ParseRegFile(std::string_view text, std::string_view rootName, RegKeyNode& root);

// Writes the tree in the .reg export form, every key as its own section.
std::string FormatRegFile(const RegKeyNode& root, std::string_view rootName);

// Splits "a\\b\\c" into its parts; empty parts (doubled or outer backslashes) are dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

}  // namespace zave::registry
