#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::paths {

// The folder that holds every file the workstation keeps: $ZAVE_HOME, else
// $XDG_DATA_HOME/zave, else ~/.local/share/zave. It is created and seeded from the
// defaults the program carries on first use; later calls only resolve it.
std::filesystem::path DataRoot();

// Creates the data root when missing and writes every default file that is not there yet.
// Files already present are never touched, so a user's settings survive a new version.
void EnsureDataRoot();

// The default file the program carries for a path relative to the data root
// ("registry/HKEY_LOCAL_MACHINE.reg"), or nothing when there is none.
std::optional<std::string_view> DefaultFile(std::string_view relativePath);

// Maps a Windows path to this machine: "X:\a\b" (either slash kind) becomes
// <data root>/x/a/b. A relative path keeps being relative, with its backslashes turned into
// slashes; a path that is already absolute on this machine is returned unchanged.
std::filesystem::path MapWindowsPath(std::string_view windowsPath);

// A path as a person finds it in a file manager: absolute, without "." and ".." (a relative
// path is taken from the working folder, which the program sets under the data root), and a
// folder without its closing "/". What messages name; the program's own comparisons keep the
// paths as they are.
std::filesystem::path WholePath(const std::filesystem::path& path);

// The folder of the running program (from /proc/self/exe).
std::filesystem::path ProgramDir();

// Writes bytes to a file atomically: a temporary file beside it, flushed, then renamed over
// the target. Throws std::system_error when any step fails; the old file is then intact.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write |
                                                              std::filesystem::perms::group_read |
                                                              std::filesystem::perms::others_read);

// Like WriteFileAtomically, but only when the file does not exist yet: an existing file,
// even one created by another process a moment ago, is kept. True when this call created it.
bool WriteFileIfAbsent(const std::filesystem::path& file, std::string_view bytes,
                       std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);

// Gives `from` (a file or a folder) the name `to` unless something already has that name: false
// then, with errno EEXIST (or the error of the rename).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `from` (a file or a folder) the name `to` without ever replacing what is there: a file
// or folder already called `to` is first renamed to the first free name of aside(1), aside(2),
// ... and kept. True when `from` now lies at `to`, and when there was no `from` to move; false,
// with `error` saying why, when it could not be moved: `from` then stays where it was.
bool MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                          const std::function<std::filesystem::path(int)>& aside, std::string* error = nullptr);

// A write of the two calls above that a process did not finish (it was killed, or the machine
// stopped) leaves its temporary file "<file>.tmp-<pid>-<n>" beside the file. These remove the
// temporary files of processes that are no longer running (those of a running process, this
// one included, may still be written), in `folder` and, when `recursive`, in the folders below
// it (symbolic links are not followed). They return the files removed.
std::vector<std::filesystem::path> RemoveInterruptedWrites(const std::filesystem::path& folder, bool recursive);
// At start: the same for the whole data root.
std::vector<std::filesystem::path> CleanUpInterruptedWrites();
// Whether a file name is that of such a temporary file, and of which process.
bool IsInterruptedWriteName(std::string_view fileName, long* pid = nullptr);

}  // namespace zave::paths
