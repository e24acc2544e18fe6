#pragma once
// Opening the report editor: the library libLodamir.so, loaded at run time from the program's
// own Lib folder (beside the folder of the program), its one export AbrirFrmStress called
// while c:\laudo is the current folder. Once loaded the library stays loaded for the
// program's life, and a later call runs the same copy. The library is never looked for on a
// search path or in a folder the settings name: of the setting `LaudoLibrary` only its file
// name counts.

#include <QString>

#include <filesystem>
#include <optional>

// What the window side does for the loader. The document implements it with a message box.
class ILaudoLibraryHost {
public:
    // A message box with an exclamation icon and OK.
    virtual void ShowLibraryMessage(const QString& text) = 0;

protected:
    ~ILaudoLibraryHost() = default;
};

class CLaudoLibrary {
public:
    static constexpr const char* kDefaultName = "libLodamir.so";
    static constexpr const char* kExport = "AbrirFrmStress";

    // <folder of the program>/../Lib
    static std::filesystem::path DefaultFolder();
    // c:\laudo on this machine, the current folder while the editor runs.
    static std::filesystem::path DefaultWorkFolder();
    // The setting `LaudoLibrary`, the default name when it is missing.
    static QString ReadSetting();

    // The library the setting names: its last path component (after the last "/" or "\") in
    // the folder. Nothing when that is not a plain file name (empty, "." or "..", or holding a
    // control character).
    static std::optional<std::filesystem::path> LibraryPath(const QString& setting,
                                                            const std::filesystem::path& folder);

    enum class Result {
        Ran,        // the editor was shown and has closed
        NotLoaded,  // the library could not be loaded; the host showed why
        NoExport,   // the library has no AbrirFrmStress; nothing was shown
    };

    // Loads the library named by `setting`, calls its export on the calling (main) thread and
    // returns once the editor's form has closed; the current folder is the work folder during
    // the call and the one before afterwards; the library stays loaded.
    static Result Open(ILaudoLibraryHost& host, const QString& setting = ReadSetting(),
                       const std::filesystem::path& folder = DefaultFolder(),
                       const std::filesystem::path& workFolder = DefaultWorkFolder());

    // "The Stress Laudo Library could not be opened. ..." with the file's name, in the user's
    // language.
    static QString NotLoadedText(const QString& file);
};
