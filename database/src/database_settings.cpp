/*
 * Reads database and file-numbering settings from one registry key under HKEY_LOCAL_MACHINE, and
 * writes the last file number and the database file in use back to it. Each read falls back to a
 * built-in default when the key or the value is absent. Windows-style paths go through
 * MapSettingPath, which puts relative results under the data root.
 */
#include "zave/database/database_settings.h"

#include <zave/paths.h>
#include <zave/registry.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace fs = std::filesystem;

namespace {

// Returns fallback both when the key did not open and when the query fails, so callers need no
// check of their own.
std::string ReadText(CRegKey& key, const char* name, const std::string& fallback)
{
    std::string value;
    if (key.IsOpen() && key.QueryStringValue(name, value) == ERROR_SUCCESS)
        return value;
    return fallback;
}

CRegKey OpenSettings()
{
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ);
    return key;
}

}  // namespace

fs::path MapSettingPath(const std::string& text)
{
    fs::path mapped = zave::paths::MapWindowsPath(text);
    if (mapped.is_relative())
        mapped = zave::paths::DataRoot() / mapped;
    return mapped;
}

DatabaseSettings ReadDatabaseSettings()
{
    CRegKey key = OpenSettings();
    DatabaseSettings settings;
    std::string engine = ReadText(key, "DatabaseEngine", "SQLite");
    // The engine name is compared without regard to case, so "QPSQL" becomes "qpsql" and selects
    // PostgreSQL. Any other value leaves settings.engine as constructed.
    std::transform(engine.begin(), engine.end(), engine.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (engine == "postgresql" || engine == "qpsql")
        settings.engine = DatabaseEngine::PostgreSQL;

    const std::string path = ReadText(key, "DatabasePath", "c:\\zave\\database");
    const std::string file = ReadText(key, "DatabaseFileName", "zave.db");
    settings.sqliteFile = MapSettingPath(path + "\\" + file);

    settings.host = QString::fromStdString(ReadText(key, "DatabaseServer", "127.0.0.1"));
    DWORD port = 5432;
    if (key.IsOpen())
        key.QueryDWORDValue("DatabasePort", port);
    settings.port = static_cast<int>(port);
    settings.databaseName = QString::fromStdString(ReadText(key, "DatabaseName", "zave"));
    settings.user = QString::fromStdString(ReadText(key, "DatabaseUser", ""));
    DWORD rowWait = 0;
    // A value of 0, or one above kLongestRowWait, is ignored and the constructed rowWait is kept.
    if (key.IsOpen() && key.QueryDWORDValue("DatabaseRowWait", rowWait) == ERROR_SUCCESS && rowWait > 0 &&
        rowWait <= DWORD(DatabaseSettings::kLongestRowWait.count()))
        settings.rowWait = std::chrono::milliseconds(rowWait);
    return settings;
}

QString ReadDataDirSetting()
{
    CRegKey key = OpenSettings();
    return QString::fromStdString(ReadText(key, "DataDir", "c:\\zave\\data\\"));
}

fs::path SignalFilePath(const QString& dataDir, const QString& fileName)
{
    return MapSettingPath((dataDir + fileName).toStdString());
}

int ReadBaseFileNumber()
{
    CRegKey key = OpenSettings();
    DWORD last = 0;
    if (key.IsOpen())
        key.QueryDWORDValue("Last_FileName", last);
    const int number = static_cast<int>(last);
    // A missing or zero value gives 1.
    return number < 1 ? 1 : number;
}

void WriteLastFileName(int nextFileNumber)
{
    CRegKey key;
    // Create opens the key for writing, or creates it, unlike the read-only OpenSettings.
    if (key.Create(HKEY_LOCAL_MACHINE, kSettingsKey) == ERROR_SUCCESS)
        key.SetDWORDValue("Last_FileName", static_cast<DWORD>(nextFileNumber));
}

fs::path ReadRecordedDatabaseFile()
{
    CRegKey key = OpenSettings();
    return fs::path(ReadText(key, "DatabaseFileInUse", ""));
}

void RecordDatabaseFile(const fs::path& file)
{
    // Skips the write when the stored path already matches.
    if (ReadRecordedDatabaseFile() == file)
        return;
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kSettingsKey) == ERROR_SUCCESS)
        key.SetStringValue("DatabaseFileInUse", file.string().c_str());
}
