// Loading the report editor's library, once for the program's life, and running its form.

#include "zave/database/laudo_library.h"

#include "zave/database/database_settings.h"
#include "database_texts.h"

#include <zave/log.h>
#include <zave/paths.h>
#include <zave/registry.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The libraries loaded so far, by path. A library stays loaded until the program ends: its
// widgets, meta-objects and SQL drivers register themselves with Qt, and unloading it would
// leave those registrations pointing into freed code.
void* LoadOnce(const fs::path& path)
{
    // Only successful loads are cached, so a path that failed to load is tried again on the next
    // call.
    static std::map<fs::path, void*> loaded;
    if (const auto it = loaded.find(path); it != loaded.end())
        return it->second;
    // RTLD_NOW resolves every symbol at load time, so a library with an unresolvable symbol fails
    // here instead of partway through the form. RTLD_LOCAL keeps its symbols from serving
    // libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library)
        loaded.emplace(path, library);
    return library;
}

}  // namespace

fs::path CLaudoLibrary::DefaultFolder()
{
    return zave::paths::ProgramDir().parent_path() / "Lib";
}

fs::path CLaudoLibrary::DefaultWorkFolder()
{
    return zave::paths::MapWindowsPath("c:\\laudo");
}

QString CLaudoLibrary::ReadSetting()
{
    CRegKey key;
    std::string value;
    // Both the open and the query must succeed. Otherwise the library's default name is used.
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) == ERROR_SUCCESS &&
        key.QueryStringValue("LaudoLibrary", value) == ERROR_SUCCESS)
        return QString::fromStdString(value);
    return QString::fromLatin1(kDefaultName);
}

std::optional<fs::path> CLaudoLibrary::LibraryPath(const QString& setting, const fs::path& folder)
{
    // Only the part after the last '/' or '\' is kept, so the setting cannot reach outside the
    // folder. When neither separator is present, both searches give -1 and mid(0) keeps the whole
    // setting. For example, "C:\x\lib.so" gives "lib.so", and "dir/" gives an empty name, which is
    // rejected.
    const qsizetype separator = std::max(setting.lastIndexOf(u'/'), setting.lastIndexOf(u'\\'));
    const QString name = setting.mid(separator + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    return folder / name.toStdString();
}

QString CLaudoLibrary::NotLoadedText(const QString& file)
{
    return dbtext::Text(dbtext::kLaudoLibraryNotLoaded, file);
}

CLaudoLibrary::Result CLaudoLibrary::Open(ILaudoLibraryHost& host, const QString& setting, const fs::path& folder,
                                          const fs::path& workFolder)
{
    const std::optional<fs::path> path = LibraryPath(setting, folder);
    if (!path) {
        zave::log::Error("the setting LaudoLibrary names no library file: \"" + setting.toStdString() + "\"");
        host.ShowLibraryMessage(NotLoadedText(setting));
        return Result::NotLoaded;
    }
    // This clears any earlier error text, so the dlerror read after a failed load describes this
    // load.
    dlerror();
    void* library = LoadOnce(*path);
    if (!library) {
        const char* why = dlerror();
        zave::log::Error("the report editor's library " + path->string() + " cannot be loaded: " + (why ? why : "?"));
        host.ShowLibraryMessage(NotLoadedText(QString::fromStdString(path->string())));
        return Result::NotLoaded;
    }

    std::error_code ec;
    // If the current folder cannot be read, it is not changed, because there would be nothing to
    // restore afterwards.
    const fs::path before = fs::current_path(ec);
    bool moved = false;
    if (!ec) {
        fs::current_path(workFolder, ec);
        // moved is true only when the folder was both read and changed. Only then is it restored
        // after the form ends.
        moved = !ec;
    }
    if (!moved)
        zave::log::Warning("the report editor runs without " + workFolder.string() + " as its folder: " + ec.message());

    using Entry = int (*)();
    // The entry's int result is not read. Result::Ran means only that the export was found and
    // called.
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kExport));
    Result result = Result::NoExport;
    if (entry) {
        // The form runs while the process-wide current folder is workFolder, or the unchanged
        // folder if the move failed.
        entry();
        result = Result::Ran;
    } else {
        zave::log::Error("the report editor's library " + path->string() + " has no " + kExport);
    }

    if (moved) {
        // The error code is reused for the restore. A failure here is only logged and does not
        // change the result.
        fs::current_path(before, ec);
        if (ec)
            zave::log::Warning("the program's folder " + before.string() + " cannot be made current again: " +
                               ec.message());
    }
    return result;
}
