/*
 * Loads a language library with dlopen, checks the table record its exported function returns, and
 * copies every text into hash maps, so later lookups never read the library's memory. Fill
 * compares each translated string's printf conversions with the English tables compiled in here
 * and keeps the English text when they differ. The current library is a shared_ptr guarded by a
 * mutex, and each free lookup copies it under the lock. Before a library is set, only LoadString
 * answers, from a small built-in table.
 */
#include "zave/resources.h"

#include "zave/language_tables.h"
#include "zave/log.h"
#include "zave/paths.h"
#include "zave/printf_template.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

// The English tables compiled into this library (from lang/texts/eng.txt).
extern "C" const ZaveLanguageTables* zave_resources_english_tables(void);

namespace zave::resources {
namespace {

// Texts start-up may need before a language library is loaded.
struct OwnEntry {
    unsigned id;
    const char* text;
};
// OwnString searches this table linearly. LoadString consults it only while no resource library is
// set.
constexpr OwnEntry kOwnTable[] = {
    {176, "7"},
    {2143, "Insufficient disk space"},
};

// A library is a file of our own build, but its tables are still checked before use: a
// stale or foreign file must give a clear error, not a crash.
constexpr std::uint32_t kMaxEntries = 1u << 20;

std::string DialogKey(unsigned templateId, std::string_view control)
{
    // Keys look like "100:caption" or "100:1409". DialogKeys splits them at the first ':', which
    // the decimal template id never contains, so a control name that holds colons survives intact.
    std::string key = std::to_string(templateId);
    key += ':';
    key += control;
    return key;
}

unsigned long long MenuKey(unsigned menuId, unsigned commandId)
{
    // The menu id goes in the high 32 bits and the command id in the low bits, so (128, 57600)
    // packs to 128 * 2^32 + 57600. MenuKeys unpacks the pair by shift and mask.
    return (static_cast<unsigned long long>(menuId) << 32) | commandId;
}

const std::unordered_map<unsigned, std::string>& EnglishStrings()
{
    // The map is built once, on the first call, as a function-local static. With a duplicate id,
    // emplace keeps the first entry.
    static const std::unordered_map<unsigned, std::string> strings = [] {
        std::unordered_map<unsigned, std::string> map;
        const ZaveLanguageTables* tables = zave_resources_english_tables();
        for (std::uint32_t i = 0; i < tables->stringCount; ++i)
            map.emplace(tables->strings[i].id, tables->strings[i].text);
        return map;
    }();
    return strings;
}

std::mutex g_currentLock;
// Only read or written under g_currentLock. Each reader gets its own shared_ptr copy, so the
// library is unloaded only after the last user drops it.
std::shared_ptr<const LanguageLibrary> g_current;

}  // namespace

struct LibraryLoader {
    static void Open(LoadResult& result)
    {
        // The object is created before dlopen so that every early return drops the only reference,
        // and the destructor closes any handle that was opened. result.library is set only on
        // success.
        auto library = std::shared_ptr<LanguageLibrary>(new LanguageLibrary);
        library->path_ = result.attemptedPath;
        // Clearing any pending error makes the message read after a failed dlopen belong to this
        // call.
        dlerror();
        // RTLD_NOW resolves all of the library's symbols now, so an unresolved dependency fails
        // the load here rather than at a later call. RTLD_LOCAL keeps its symbols out of the
        // resolution of libraries loaded afterwards.
        library->handle_ = dlopen(result.attemptedPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library->handle_) {
            const char* why = dlerror();
            result.error = why ? why : "the library could not be loaded";
            return;
        }
        auto get = reinterpret_cast<ZaveGetLanguageTablesFn>(dlsym(library->handle_, ZAVE_LANGUAGE_TABLES_SYMBOL));
        if (!get) {
            result.error = std::string("the library has no ") + ZAVE_LANGUAGE_TABLES_SYMBOL;
            return;
        }
        // get() runs the library's own code. Fill returns an empty string on success and a message
        // on failure.
        if (std::string error = Fill(*library, get()); !error.empty()) {
            result.error = std::move(error);
            return;
        }
        result.library = std::move(library);
    }

    static std::string Fill(LanguageLibrary& library, const ZaveLanguageTables* tables)
    {
        // The record is checked before any entry is read: null record, version, counts above
        // kMaxEntries (1,048,576), and a null array paired with a nonzero count.
        if (tables == nullptr)
            return "the library hands out no tables";
        if (tables->version != ZAVE_LANGUAGE_TABLES_VERSION)
            return "the library's tables have version " + std::to_string(tables->version) + ", expected " +
                   std::to_string(ZAVE_LANGUAGE_TABLES_VERSION);
        if (tables->stringCount > kMaxEntries || tables->dialogCount > kMaxEntries || tables->menuCount > kMaxEntries)
            return "the library's tables are implausibly large";
        if ((tables->stringCount && !tables->strings) || (tables->dialogCount && !tables->dialogs) ||
            (tables->menuCount && !tables->menus))
            return "the library's tables are incomplete";
        // A null name becomes empty rather than failing the load.
        library.language_ = tables->language ? tables->language : "";

        const auto& english = EnglishStrings();
        for (std::uint32_t i = 0; i < tables->stringCount; ++i) {
            const ZaveStringEntry& entry = tables->strings[i];
            // A null text fails the whole load, even though earlier entries were already copied
            // and warned about. Open then discards the partly filled library.
            if (!entry.text)
                return "string " + std::to_string(entry.id) + " has no text";
            std::string text = entry.text;
            // A translated template is used as a printf format with the English text's
            // arguments: one that asks for others falls back to the English text.
            const auto found = english.find(entry.id);
            // The two lists are compared exactly, so an English "%d" against a translated "%s" or
            // "%i" falls back to English. So does a positional "%1$s", which lists nothing. Ids
            // with no English text are kept as translated.
            if (found != english.end() && TemplateConversions(text) != TemplateConversions(found->second)) {
                log::Warning("Language library " + library.path_.string() + ": string " + std::to_string(entry.id) +
                             " asks for other arguments than the English text; the English text is used");
                library.replaced_.push_back(entry.id);
                text = found->second;
            }
            // operator[] lets a later entry with the same id replace an earlier one. The dialog
            // and menu loops below behave the same way.
            library.strings_[entry.id] = std::move(text);
        }
        for (std::uint32_t i = 0; i < tables->dialogCount; ++i) {
            const ZaveDialogEntry& entry = tables->dialogs[i];
            if (!entry.control || !entry.text)
                return "a dialog text of template " + std::to_string(entry.templateId) + " is incomplete";
            library.dialogs_[DialogKey(entry.templateId, entry.control)] = entry.text;
        }
        for (std::uint32_t i = 0; i < tables->menuCount; ++i) {
            const ZaveMenuEntry& entry = tables->menus[i];
            if (!entry.text)
                return "a text of menu " + std::to_string(entry.menuId) + " is missing";
            library.menus_[MenuKey(entry.menuId, entry.commandId)] = entry.text;
        }
        // Entries arrive in table order, so the ids are sorted here for ReplacedTemplates.
        std::sort(library.replaced_.begin(), library.replaced_.end());
        return {};
    }
};

LanguageLibrary::~LanguageLibrary()
{
    // This runs when the last shared_ptr is released, on whichever thread releases it.
    if (handle_)
        dlclose(handle_);
}

std::optional<std::string> LanguageLibrary::String(unsigned id) const
{
    const auto found = strings_.find(id);
    if (found == strings_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> LanguageLibrary::DialogText(unsigned templateId, int controlId) const
{
    // Control id 1409 looks up "<template>:1409", which matches the decimal form the tables use.
    return DialogText(templateId, std::to_string(controlId));
}

std::optional<std::string> LanguageLibrary::DialogText(unsigned templateId, std::string_view control) const
{
    const auto found = dialogs_.find(DialogKey(templateId, control));
    if (found == dialogs_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> LanguageLibrary::MenuText(unsigned menuId, unsigned commandId) const
{
    const auto found = menus_.find(MenuKey(menuId, commandId));
    if (found == menus_.end())
        return std::nullopt;
    return found->second;
}

std::vector<unsigned> LanguageLibrary::StringIds() const
{
    std::vector<unsigned> ids;
    ids.reserve(strings_.size());
    for (const auto& entry : strings_)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::pair<unsigned, std::string>> LanguageLibrary::DialogKeys() const
{
    std::vector<std::pair<unsigned, std::string>> keys;
    keys.reserve(dialogs_.size());
    for (const auto& entry : dialogs_) {
        const auto colon = entry.first.find(':');
        // stoul reads the template id back from the text before the first colon. Sorting orders by
        // template, then by control text, so "1409" comes before "caption".
        keys.emplace_back(static_cast<unsigned>(std::stoul(entry.first.substr(0, colon))),
                          entry.first.substr(colon + 1));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::pair<unsigned, unsigned>> LanguageLibrary::MenuKeys() const
{
    std::vector<std::pair<unsigned, unsigned>> keys;
    keys.reserve(menus_.size());
    for (const auto& entry : menus_)
        keys.emplace_back(static_cast<unsigned>(entry.first >> 32), static_cast<unsigned>(entry.first & 0xFFFFFFFFu));
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::filesystem::path LanguageLibraryFolder()
{
    return paths::ProgramDir().parent_path() / "Lib";
}

bool IsAcceptableLibraryName(std::string_view name)
{
    // The view is built with length 3 so that its trailing NUL is part of the search set. ".." is
    // refused anywhere in the name, so "x..y" fails; an empty name passes.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

LoadResult LoadLanguageLibrary(std::string_view name)
{
    return LoadLanguageLibrary(name, LanguageLibraryFolder());
}

LoadResult LoadLanguageLibrary(std::string_view name, const std::filesystem::path& folder)
{
    LoadResult result;
    std::string fileName(name);
    // "ZAVE-Test" becomes "ZAVE-Test.so", "ZAVE-Test.so" stays as it is, and an empty name becomes
    // ".so".
    if (fileName.size() < 3 || fileName.compare(fileName.size() - 3, 3, ".so") != 0)
        fileName += ".so";
    if (!IsAcceptableLibraryName(name)) {
        // Never try a name that could reach outside the library folder; report the folder
        // with the name as it was given, as for a library that is not there.
        std::string shown(name);
        // NULs are shown as '?' so that the path and the message hold no embedded NUL. For an
        // absolute name such as "/usr/lib/libc.so.6", std::filesystem's operator/ yields that path
        // alone.
        std::replace(shown.begin(), shown.end(), '\0', '?');
        result.attemptedPath = folder / (shown.empty() ? std::string(".so") : shown);
        result.error = "the library name '" + shown + "' is not a plain file name";
        return result;
    }
    result.attemptedPath = folder / fileName;

    LibraryLoader::Open(result);
    return result;
}

void SetResourceLibrary(std::shared_ptr<const LanguageLibrary> library)
{
    std::lock_guard lock(g_currentLock);
    // After nullptr is set, LoadString falls back to the own table and the other lookups return
    // nothing.
    g_current = std::move(library);
}

std::shared_ptr<const LanguageLibrary> GetResourceLibrary()
{
    std::lock_guard lock(g_currentLock);
    return g_current;
}

std::optional<std::string> LoadString(unsigned id)
{
    // Once a library is set, a miss there stays a miss.
    if (const auto library = GetResourceLibrary())
        return library->String(id);
    return OwnString(id);
}

std::optional<std::string> DialogText(unsigned templateId, int controlId)
{
    const auto library = GetResourceLibrary();
    return library ? library->DialogText(templateId, controlId) : std::nullopt;
}

std::optional<std::string> DialogText(unsigned templateId, std::string_view control)
{
    const auto library = GetResourceLibrary();
    return library ? library->DialogText(templateId, control) : std::nullopt;
}

std::optional<std::string> MenuText(unsigned menuId, unsigned commandId)
{
    const auto library = GetResourceLibrary();
    return library ? library->MenuText(menuId, commandId) : std::nullopt;
}

std::optional<std::string> OwnString(unsigned id)
{
    for (const OwnEntry& entry : kOwnTable)
        if (entry.id == id)
            return std::string(entry.text);
    return std::nullopt;
}

std::optional<std::string> EnglishString(unsigned id)
{
    // This lookup is available at any time, whether or not a resource library is set. Fill uses
    // the same map as the reference for templates.
    const auto& english = EnglishStrings();
    const auto found = english.find(id);
    if (found == english.end())
        return std::nullopt;
    return found->second;
}

}  // namespace zave::resources
