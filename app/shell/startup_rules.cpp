/*
 * Startup rules: disk space needed for a recording length, messages for a failed resource library
 * and for damaged settings files, and the Qt translation for the library's language.
 * DamagedSettingsNotices remembers which files it has already reported, so each file is reported
 * once.
 */
#include "zave/shell/startup_rules.h"

#include "zave/core/helpers.h"

#include <QLocale>

namespace zave::shell {

// Widening to 64 bits before multiplying keeps long durations from overflowing. For example, 2
// hours needs 2 * kDiskBytesPerHour bytes.
std::uint64_t DiskSpaceNeed(DWORD durationHours) { return std::uint64_t(durationHours) * kDiskBytesPerHour; }

// Free space exactly equal to the need counts as enough.
bool IsDiskSpaceShort(std::uint64_t freeBytes, DWORD durationHours) { return freeBytes < DiskSpaceNeed(durationHours); }

std::string ResourceLibraryFailureMessage(const std::string& attemptedPath)
{
    return "The Resource Library could not be opened. The Application will shut down.\n\n"
           "Description: Impossible to open file '" +
           attemptedPath + "'";
}

std::string QtTranslationLocale(const std::string& libraryLanguage)
{
    // Only these two library languages have a Qt translation. Any other name gives an empty
    // locale.
    if (libraryLanguage == "ZAVE-Esp")
        return "es";
    if (libraryLanguage == "ZAVE-Por")
        return "pt_BR";
    return {};
}

std::unique_ptr<QTranslator> LoadQtTranslation(const std::string& libraryLanguage, const QString& folder)
{
    const std::string locale = QtTranslationLocale(libraryLanguage);
    // Returns null both for an unmapped language and for a translation file that fails to load.
    if (locale.empty())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // "qtbase_pt_BR.qm", else "qtbase_pt.qm": the language without its country.
    if (!translator->load(QLocale(QString::fromStdString(locale)), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder))
        return nullptr;
    return translator;
}

std::string ResourceLibraryShownPath(const std::string& libraryName, const std::filesystem::path& attemptedPath,
                                     const std::filesystem::path& folder)
{
    if (libraryName.empty())
        return (folder / "").string();
    return attemptedPath.string();
}

std::string DamagedSettingsFileMessage(const zave::registry::DamagedSettingsFile& damaged)
{
    // An empty copy path means the damaged file was not set aside, which selects the other
    // message.
    if (damaged.copy.empty())
        return FormatResourceString(kSettingsFileNotSetAsideText, damaged.file.c_str());
    return FormatResourceString(kSettingsFileSetAsideText, damaged.file.c_str(), damaged.copy.c_str());
}

std::vector<std::string> DamagedSettingsNotices::MessagesFor(const std::vector<zave::registry::DamagedSettingsFile>& met)
{
    std::vector<std::string> messages;
    for (const zave::registry::DamagedSettingsFile& damaged : met)
        if (told_.insert(damaged.file).second)
            messages.push_back(DamagedSettingsFileMessage(damaged));
    return messages;
}

}  // namespace zave::shell
