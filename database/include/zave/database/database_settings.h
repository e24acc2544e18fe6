#pragma once
// Where the database and the signal data files are: read from the settings key each time,
// as the program's other settings are.

#include <QString>

#include <chrono>
#include <filesystem>
#include <string>

enum class DatabaseEngine { SQLite, PostgreSQL };

// Settings of the connection. A server password is never part of them: the PostgreSQL
// client library finds it in its password file (PGPASSFILE or ~/.pgpass), or the server
// admits the user by its local authentication.
struct DatabaseSettings {
    DatabaseEngine engine = DatabaseEngine::SQLite;
    std::filesystem::path sqliteFile;  // the embedded database file
    QString host;                      // PostgreSQL server address
    int port = 5432;
    QString databaseName;
    QString user;
    // How long a statement waits for a row another connection holds (a study's row, which a
    // workstation holds while it stores the study, and holds on if it stops in the middle of a
    // store) before it is refused: a server's lock timeout, SQLite's busy timeout.
    static constexpr std::chrono::milliseconds kDefaultRowWait{10000};
    static constexpr std::chrono::milliseconds kLongestRowWait{600000};
    std::chrono::milliseconds rowWait = kDefaultRowWait;
};

// The settings key every value below is read from (under HKEY_LOCAL_MACHINE).
inline constexpr const char* kSettingsKey = "Software\\Quenvar\\ZAVE\\General";

// Reads `DatabaseEngine` ("SQLite", the default, or "PostgreSQL"), `DatabasePath` and
// `DatabaseFileName` (the SQLite file: the path, one backslash and the name, mapped like
// every Windows path; a relative path lies under the data root), `DatabaseServer`,
// `DatabasePort`, `DatabaseName`, `DatabaseUser` for PostgreSQL, and `DatabaseRowWait` (a DWORD
// in milliseconds, from 1 to kLongestRowWait; another value, or none, gives kDefaultRowWait).
DatabaseSettings ReadDatabaseSettings();

// A Windows path of the settings on this machine; a relative one lies under the data root.
std::filesystem::path MapSettingPath(const std::string& text);

// The text of `DataDir`, the folder put directly before a signal file's name; a missing
// value gives the first-run default "c:\zave\data\" (under the data root).
QString ReadDataDirSetting();

// The path of a signal file: `DataDir` followed directly by the name, mapped to this
// machine; a relative result lies under the data root.
std::filesystem::path SignalFilePath(const QString& dataDir, const QString& fileName);

// The number of a new study's first signal file: the setting `Last_FileName`, but never 0,
// so that a first save can always tell its new stage rows from stored ones.
int ReadBaseFileNumber();
// Writes `Last_FileName` (a 32-bit number).
void WriteLastFileName(int nextFileNumber);

// The embedded database file opened here last (the setting `DatabaseFileInUse`), empty when
// none was; recorded at each opening (written only when it changes).
std::filesystem::path ReadRecordedDatabaseFile();
void RecordDatabaseFile(const std::filesystem::path& file);
