/*
 * Reads text values from the general settings registry key, turns a folder value plus a file name
 * into a mapped path, and checks that a file name is a bare name.
 */
#include "zave/print/print_settings.h"

#include "zave/core/settings.h"
#include "zave/paths.h"
#include "zave/registry.h"

namespace zave::print {

std::string ReadSettingsText(const char* valueName)
{
    CRegKey key;
    std::string value;
    // A key that cannot be opened gives an empty string.
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS)
        key.QueryStringValue(valueName, value);
    return value;
}

std::filesystem::path SettingsFolderFile(std::string_view folderValue, std::string_view fileName)
{
    // No separator is inserted between folder and name.
    return zave::paths::MapWindowsPath(std::string(folderValue) + std::string(fileName));
}

bool IsPlainFileName(std::string_view fileName)
{
    return !fileName.empty() && fileName != "." && fileName != ".." &&
           fileName.find_first_of("/\\:") == std::string_view::npos && fileName.find('\0') == std::string_view::npos;
}

}  // namespace zave::print
