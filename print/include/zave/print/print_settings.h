#pragma once
// The values of the settings key that printing reads for itself: the folders of the
// configuration files and the logo file.

#include <filesystem>
#include <string>
#include <string_view>

namespace zave::print {

// A string value of the settings key (HKEY_LOCAL_MACHINE "Software\Quenvar\ZAVE\General");
// empty when the key or the value is missing.
std::string ReadSettingsText(const char* valueName);

// The file a settings folder value and a file name make: the value is followed directly by the
// name (the value ends with its separator) and the Windows path is mapped to this machine. An
// empty value leaves the bare file name, relative to the current folder.
std::filesystem::path SettingsFolderFile(std::string_view folderValue, std::string_view fileName);

// A file name that stays in its folder: not empty, no separator of either kind nor a drive colon, not "." or "..".
bool IsPlainFileName(std::string_view fileName);

}  // namespace zave::print
