#pragma once
// The decisions of the program's start-up that need no window: how much disk a recording
// needs and what the user is told when the language library cannot be opened or a settings
// file was damaged.

#include "zave/wintypes.h"
#include "zave/registry.h"

#include <QString>
#include <QTranslator>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zave::shell {

// A recording store takes 115,200,000 bytes an hour; start-up wants 2.5 times that free.
constexpr std::uint64_t kDiskBytesPerHour = 288'000'000;

// Bytes a recording of `durationHours` needs on the temporary-files drive. Computed in 64
// bits so that long durations do not wrap.
std::uint64_t DiskSpaceNeed(DWORD durationHours);
bool IsDiskSpaceShort(std::uint64_t freeBytes, DWORD durationHours);

// The message shown when the language library cannot be opened; the path is shown whole,
// however long.
std::string ResourceLibraryFailureMessage(const std::string& attemptedPath);

// The path to name in that message: the file that was tried, or the library folder itself
// when no library name was set.
std::string ResourceLibraryShownPath(const std::string& libraryName, const std::filesystem::path& attemptedPath,
                                     const std::filesystem::path& folder);

// Qt's own texts (its file and print dialogs, the buttons of a message box) in the language
// of the chosen library: the locale of its translations ("es" for "ZAVE-Esp", "pt_BR" for
// "ZAVE-Por"; none for English), and the translator of Qt's base texts from `folder` (Qt's
// translations folder at start-up). Null when there is none for the language or its file is
// missing: Qt then speaks English.
std::string QtTranslationLocale(const std::string& libraryLanguage);
std::unique_ptr<QTranslator> LoadQtTranslation(const std::string& libraryLanguage, const QString& folder);

// The message for a damaged settings file set aside at start: the file and its copy (another
// text when even the copy could not be made), in the chosen language.
constexpr unsigned int kSettingsFileSetAsideText = 2767;
constexpr unsigned int kSettingsFileNotSetAsideText = 2768;
std::string DamagedSettingsFileMessage(const zave::registry::DamagedSettingsFile& damaged);

// Which damaged settings files the user hears of, at start or later in the run: each file
// once a run, however often it is met damaged again (the log has every time).
class DamagedSettingsNotices {
public:
    // The messages for the files of `met` the user has not been told of, in order.
    std::vector<std::string> MessagesFor(const std::vector<zave::registry::DamagedSettingsFile>& met);

private:
    std::set<std::string> told_;
};

// The exit code of a start-up that ends because the language library is missing.
constexpr int kMissingLibraryExitCode = 1;

}  // namespace zave::shell
