#pragma once
// The program's texts: the language library named by the setting ResourceLibrary, loaded
// from the Lib folder beside the program's folder, holds the string table and the texts
// of dialogs, menus and bars in the user's language. Before it is loaded only the
// program's own small table exists (the few texts start-up may need first).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zave::resources {

// One loaded language library. Its texts are copied out when it is opened; the library
// itself stays loaded until the object is destroyed.
class LanguageLibrary {
public:
    ~LanguageLibrary();
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;

    // The name the library gives itself ("ZAVE-Eng") and the file it came from.
    const std::string& Language() const { return language_; }
    const std::filesystem::path& Path() const { return path_; }

    std::optional<std::string> String(unsigned id) const;
    // A control's text: by id, or by the name of a control that has no id ("caption" is
    // the window title).
    std::optional<std::string> DialogText(unsigned templateId, int controlId) const;
    std::optional<std::string> DialogText(unsigned templateId, std::string_view control) const;
    std::optional<std::string> MenuText(unsigned menuId, unsigned commandId) const;

    // Everything the library holds, sorted, for checks and tools.
    std::vector<unsigned> StringIds() const;
    std::vector<std::pair<unsigned, std::string>> DialogKeys() const;
    std::vector<std::pair<unsigned, unsigned>> MenuKeys() const;

    // String ids whose translated template asked for other arguments than the English one
    // and that therefore show the English text.
    const std::vector<unsigned>& ReplacedTemplates() const { return replaced_; }

private:
    friend struct LibraryLoader;
    LanguageLibrary() = default;

    void* handle_ = nullptr;
    std::string language_;
    std::filesystem::path path_;
    std::unordered_map<unsigned, std::string> strings_;
    std::unordered_map<std::string, std::string> dialogs_;  // "<template>:<control>"
    std::unordered_map<unsigned long long, std::string> menus_;
    std::vector<unsigned> replaced_;
};

struct LoadResult {
    std::shared_ptr<const LanguageLibrary> library;  // null when loading failed
    std::filesystem::path attemptedPath;             // the file that was tried (or would be)
    std::string error;                               // why it failed, for the log
};

// <program folder>/../Lib, where the language libraries are installed.
std::filesystem::path LanguageLibraryFolder();

// A name may not leave the library folder: it holds no '/', '\\', ".." and no NUL.
bool IsAcceptableLibraryName(std::string_view name);

// Opens "<folder>/<name>.so" (".so" is not added again when the name ends with it). A
// refused name fails like a missing library, with the path it would have named.
LoadResult LoadLanguageLibrary(std::string_view name);
LoadResult LoadLanguageLibrary(std::string_view name, const std::filesystem::path& folder);

// The library the program takes its texts from, as the framework's resource handle: the
// application sets it at start-up and clears it (nullptr) at exit. Safe from any thread.
void SetResourceLibrary(std::shared_ptr<const LanguageLibrary> library);
std::shared_ptr<const LanguageLibrary> GetResourceLibrary();

// A string by id: from the resource library once one is set, and then from it alone;
// before that from the program's own table.
std::optional<std::string> LoadString(unsigned id);
// Texts of dialogs, bars and menus from the resource library (nothing before it is set).
std::optional<std::string> DialogText(unsigned templateId, int controlId);
std::optional<std::string> DialogText(unsigned templateId, std::string_view control);
std::optional<std::string> MenuText(unsigned menuId, unsigned commandId);

// The program's own table, and the English texts the program carries to stand in for a
// translated template that asks for other arguments.
std::optional<std::string> OwnString(unsigned id);
std::optional<std::string> EnglishString(unsigned id);

}  // namespace zave::resources
