#pragma once
// The folder of the signal files as the save, the sweep and the record of the numbers given
// share it.

#include <QString>

#include <filesystem>
#include <optional>

class CZaveDatabase;

// The folder of the signal files, and what comes before a file's name in its path: a file's path
// is DataDir followed directly by its name.
struct SignalPlace {
    std::filesystem::path folder;
    QString prefix;
};

SignalPlace ReadSignalPlace();

// Flushes a folder to the disk, so that the names of the files just made in it are there.
bool SyncFolder(const std::filesystem::path& folder);

// The first number after every number this clinic has given a signal file, as far as the
// folder and the database show it: the record of the numbers given (or, where the folder holds
// none, the folder's own files), the files set aside, and the rows of the database. Nothing,
// with the reason for the user in `unreadable`, where a folder that holds numbers cannot be read.
// Database failures reach the caller.
std::optional<int> FirstUnusedSignalFileNumber(CZaveDatabase& db, QString& unreadable);
