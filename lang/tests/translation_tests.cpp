// Checks the three language libraries as built: every English text has a translation, and
// every translated template asks for the same arguments as the English one.

#include "zave/language_tables.h"
#include "zave/paths.h"
#include "zave/printf_template.h"
#include "zave/resources.h"
#include "zave/testing/foreign_words.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace {

namespace res = zave::resources;

// The tables exactly as a library hands them out, before the loader replaces anything.
struct RawTables {
    std::map<unsigned, std::string> strings;
    std::set<std::pair<unsigned, std::string>> dialogs;
    std::set<std::pair<unsigned, unsigned>> menus;
};

RawTables ReadRaw(const std::string& name)
{
    RawTables raw;
    const auto path = res::LanguageLibraryFolder() / (name + ".so");
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << path;
    if (!handle)
        return raw;
    auto get = reinterpret_cast<ZaveGetLanguageTablesFn>(dlsym(handle, ZAVE_LANGUAGE_TABLES_SYMBOL));
    EXPECT_NE(get, nullptr);
    if (get) {
        const ZaveLanguageTables* t = get();
        EXPECT_EQ(t->version, ZAVE_LANGUAGE_TABLES_VERSION);
        EXPECT_EQ(std::string(t->language), name);
        for (std::uint32_t i = 0; i < t->stringCount; ++i)
            EXPECT_TRUE(raw.strings.emplace(t->strings[i].id, t->strings[i].text).second);
        for (std::uint32_t i = 0; i < t->dialogCount; ++i)
            raw.dialogs.emplace(t->dialogs[i].templateId, t->dialogs[i].control);
        for (std::uint32_t i = 0; i < t->menuCount; ++i)
            raw.menus.emplace(t->menus[i].menuId, t->menus[i].commandId);
    }
    dlclose(handle);
    return raw;
}

TEST(Translations, EveryEnglishTextIsTranslatedWithTheSameConversions)
{
    const RawTables english = ReadRaw("ZAVE-Eng");
    ASSERT_FALSE(english.strings.empty());
    for (const char* name : {"ZAVE-Esp", "ZAVE-Por"}) {
        SCOPED_TRACE(name);
        const RawTables other = ReadRaw(name);
        for (const auto& [id, text] : english.strings) {
            const auto found = other.strings.find(id);
            if (found == other.strings.end()) {
                ADD_FAILURE() << "string " << id << " is missing";
                continue;
            }
            EXPECT_EQ(res::TemplateConversions(found->second), res::TemplateConversions(text))
                << "string " << id << ": \"" << found->second << "\"";
        }
        EXPECT_EQ(other.strings.size(), english.strings.size()) << "strings that English lacks";
        EXPECT_EQ(other.dialogs, english.dialogs);
        EXPECT_EQ(other.menus, english.menus);
    }
}

// A text is formatted from the first 199 characters of its string (the buffers the string table
// was written for): a longer string would lose its end, often the question it asks.
TEST(Translations, EveryStringFitsTheTemplateItIsFormattedFrom)
{
    constexpr std::size_t kTemplateCharacters = 199;
    for (const char* name : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        SCOPED_TRACE(name);
        for (const auto& [id, text] : ReadRaw(name).strings) {
            const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            EXPECT_LE(std::size_t(characters), kTemplateCharacters) << "string " << id << ": \"" << text << "\"";
        }
    }
}

TEST(Translations, LibrariesLoadFromTheLibFolderBesideThePrograms)
{
    EXPECT_EQ(res::LanguageLibraryFolder(), zave::paths::ProgramDir().parent_path() / "Lib");
    for (const char* name : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        const auto result = res::LoadLanguageLibrary(name);
        ASSERT_NE(result.library, nullptr) << name << ": " << result.error;
        EXPECT_EQ(result.library->Language(), name);
        EXPECT_TRUE(result.library->ReplacedTemplates().empty()) << name;
    }
}

TEST(Translations, EnglishHoldsTheTextsOfStartUpAndTheSharedHelpers)
{
    const auto result = res::LoadLanguageLibrary("ZAVE-Eng");
    ASSERT_NE(result.library, nullptr) << result.error;
    const auto& eng = *result.library;
    EXPECT_EQ(eng.String(176), "7");
    EXPECT_EQ(eng.String(2143), "Insufficient disk space");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (unsigned m = 0; m < 12; ++m)
        EXPECT_EQ(eng.String(2303 + m), months[m]);
    EXPECT_EQ(eng.String(2293), "%d Kgm/min");
    EXPECT_EQ(eng.DialogText(100, "caption"), "About ZAVE");
    EXPECT_EQ(eng.MenuText(128, 57600), "&New\tCtrl+N");
    // The program's own table and the English stand-ins agree with the library.
    for (unsigned id : {176u, 2143u})
        EXPECT_EQ(res::OwnString(id), eng.String(id));
    for (unsigned id : eng.StringIds())
        EXPECT_EQ(res::EnglishString(id), eng.String(id)) << id;
}

// Recorded stage names are keys of their own (core stage_names), not library texts.
TEST(Translations, FindingsFileKeysAreTheSameInEveryLanguage)
{
    const RawTables english = ReadRaw("ZAVE-Eng");
    std::vector<unsigned> ids;
    for (unsigned id = 2535; id <= 2553; ++id)
        ids.push_back(id);  // findings-file section keys
    for (unsigned id = 2557; id <= 2575; ++id)
        ids.push_back(id);  // findings-file phrase prefixes
    for (const char* name : {"ZAVE-Esp", "ZAVE-Por"}) {
        const RawTables other = ReadRaw(name);
        for (unsigned id : ids)
            EXPECT_EQ(other.strings.at(id), english.strings.at(id)) << name << " string " << id;
    }
}

// Every text a library holds is of its own language: no word of it belongs only to another
// language's library (English holds no Spanish or Portuguese word, Spanish and Portuguese no
// English one), besides the words the languages write alike.
TEST(Translations, NoLibraryHoldsAWordOfAnotherLanguage)
{
    const zave::testing::ForeignWords words = zave::testing::ForeignWords::FromLanguageLibraries();
    for (const char* name : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        const RawTables raw = ReadRaw(name);
        const auto loaded = res::LoadLanguageLibrary(name);
        ASSERT_NE(loaded.library, nullptr) << loaded.error;
        const auto language = zave::testing::ForeignWords::OfLibrary(name);
        auto check = [&](const std::optional<std::string>& text, const std::string& where) {
            const QString shown = QString::fromStdString(text.value_or(""));
            if (const QStringList foreign = words.In(shown, language); !foreign.isEmpty())
                ADD_FAILURE() << name << " " << where << ": \"" << text.value_or("") << "\" has "
                              << foreign.join(QStringLiteral(", ")).toStdString();
        };
        for (const auto& [id, text] : raw.strings)
            if (id < 2535 || id > 2575)  // the findings-file keys, alike in every language
                check(text, "string " + std::to_string(id));
        for (const auto& [templateId, control] : loaded.library->DialogKeys())
            check(loaded.library->DialogText(templateId, control),
                  "dialog " + std::to_string(templateId) + " " + control);
        for (const auto& [menuId, commandId] : loaded.library->MenuKeys())
            check(loaded.library->MenuText(menuId, commandId),
                  "menu " + std::to_string(menuId) + " " + std::to_string(commandId));
    }
}

// A file's path shown in a message is data: the folders the program was put in are no words of
// any language, whatever they are called, while the words around it are still read.
TEST(Translations, APathInATextIsNotReadAsWords)
{
    using zave::testing::ForeignWords;
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"No se encuentra el programa /srv/test-run/build/bin/Electrodo.exe o no se puede ejecutar.",
         {"No", "se", "encuentra", "el", "programa", "no", "se", "puede", "ejecutar"}},
        {"Written to ~/new/ecg.pdf", {"Written", "to"}},
        {"Copied to C:\\Stress\\Session.vrx", {"Copied", "to"}},
        // A slash inside a word is no path.
        {"STs [V/seg] Sist./Diast.", {"STs", "seg", "Sist", "Diast"}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(ForeignWords::Words(text).join(u' ').toStdString(), words.join(u' ').toStdString());

    ForeignWords english;
    english.AddText(zave::testing::Language::English, QStringLiteral("Run the stress test"));
    EXPECT_TRUE(english.In(cases[0].first, zave::testing::Language::Spanish).isEmpty());
    EXPECT_EQ(english.In(QStringLiteral("Ejecutar test"), zave::testing::Language::Spanish), QStringList{"test"});
}

// A menu or control text marks one letter as its key: a second '&' would show as itself.
TEST(Translations, EveryTextMarksAtMostOneKey)
{
    for (const char* name : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        const auto loaded = res::LoadLanguageLibrary(name);
        ASSERT_NE(loaded.library, nullptr) << loaded.error;
        auto check = [&](const std::optional<std::string>& text, const std::string& where) {
            const std::string shown = text.value_or("");
            int marks = 0;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] != '&')
                    continue;
                if (i + 1 < shown.size() && shown[i + 1] == '&')
                    ++i;  // "&&" shows one '&'
                else
                    ++marks;
            }
            EXPECT_LE(marks, 1) << name << " " << where << ": \"" << shown << "\"";
        };
        for (const auto& [templateId, control] : loaded.library->DialogKeys())
            check(loaded.library->DialogText(templateId, control), "dialog " + std::to_string(templateId) + " " + control);
        for (const auto& [menuId, commandId] : loaded.library->MenuKeys())
            check(loaded.library->MenuText(menuId, commandId),
                  "menu " + std::to_string(menuId) + " " + std::to_string(commandId));
    }
}

// A sentence that tells what an answer does names the button with a verb ("If you choose No,
// ..."): a bare "No keeps ..." reads as "does not keep" in Spanish and Portuguese, and the user
// presses the other button of a question that decides what is stored. Every such text, in every
// language: each of its answers is named, and every time that button's word appears, a verb
// names it.
TEST(Translations, EveryTextThatTellsWhatAnAnswerDoesNamesTheButton)
{
    enum Answer { Yes, No, Cancel, Ok };
    const struct {
        const char* library;
        std::array<const char*, 4> buttons;  // as the message boxes label them
        std::vector<std::string> verbs;      // the words before a button that name it as one
    } languages[] = {
        {"ZAVE-Eng", {"Yes", "No", "Cancel", "OK"}, {"choose ", "press ", "pressing "}},
        {"ZAVE-Esp", {"Sí", "No", "Cancelar", "Aceptar"}, {"pulsa ", "pulse ", "pulsar ", "elija "}},
        {"ZAVE-Por", {"Sim", "Não", "Cancelar", "OK"}, {"pressionar ", "pressione ", "escolha ", "com "}},
    };
    const struct {
        unsigned id;
        std::vector<Answer> answers;
    } texts[] = {
        {2257, {Ok}},       {2764, {Ok}},       {2765, {Ok}},          {2766, {No}},     {5803, {No}},
        {6050, {No}},       {6430, {No, Cancel}}, {6431, {No}},        {6462, {No, Cancel}}, {6467, {No}},
        {6468, {No}},       {6475, {No}},       {6548, {Ok}},          {6549, {Ok}},     {6591, {Ok, Cancel}},
        {6702, {No}},       {6937, {No}},       {6950, {Yes, No}},     {6953, {Cancel}},
        {6974, {No, Cancel}},
    };
    for (const auto& language : languages) {
        const RawTables raw = ReadRaw(language.library);
        for (const auto& text : texts) {
            const QString shown = QString::fromStdString(raw.strings.at(text.id));
            for (const Answer answer : text.answers) {
                const QString button = QString::fromUtf8(language.buttons[answer]);
                const QRegularExpression word(QStringLiteral("(?<!\\w)%1(?!\\w)").arg(button),
                                              QRegularExpression::UseUnicodePropertiesOption);
                int named = 0;
                for (auto found = word.globalMatch(shown); found.hasNext();) {
                    const std::string before = shown.left(found.next().capturedStart()).toLower().toStdString();
                    const bool byVerb = std::any_of(language.verbs.begin(), language.verbs.end(), [&](const std::string& verb) {
                        return before.ends_with(verb);
                    });
                    EXPECT_TRUE(byVerb) << language.library << " string " << text.id << " names " << button.toStdString()
                                        << " bare: \"" << shown.toStdString() << "\"";
                    ++named;
                }
                EXPECT_GT(named, 0) << language.library << " string " << text.id << " does not name "
                                    << button.toStdString() << ": \"" << shown.toStdString() << "\"";
            }
        }
    }
}

}  // namespace

