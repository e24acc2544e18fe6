#include "zave/testing/foreign_words.h"

#include <zave/resources.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace zave::testing {

namespace {

// The findings-file keys and phrase prefixes: names in the file that every library holds alike
// and no window or page shows.
constexpr unsigned kFirstFindingsKey = 2535;
constexpr unsigned kLastFindingsKey = 2575;

}  // namespace

const std::set<QString>& ForeignWords::Shared()
{
    static const std::set<QString> shared = {
        // Lead, wave, interval and signal names, and the notation of the measurements.
        "avr", "avl", "avf", "ecg", "qrs", "qrsd", "qt", "pd", "td", "pr", "prseg", "st", "sts", "ptv", "lpa",
        // Units and their signs.
        "bpm", "hz", "kg", "kgm", "km", "mi", "min", "ml", "mm", "mmhg", "mph", "ms", "mv", "uv", "met", "mets",
        "watts", "vo",
        // Abbreviations English writes as the others do: systolic and diastolic pressure ("SP", "DP",
        // "Dia"), consumption, description, operator, the control key.
        "sp", "dp", "dia", "cons", "desc", "op", "ctrl", "pre",
        // Names: the program, devices, operating systems, window functions, ports, file kinds.
        "zave", "digistress", "bonte", "kip", "machines", "track", "master", "xp", "vista", "blackman", "hamming",
        "hanning", "com", "exe", "pdf", "pc", "id", "fax", "mail", "ergo",
        // Names of settings the texts point the user to.
        "datadir", "measurements",
        // Months the languages shorten alike ("Set" and "Out" are Portuguese months).
        "jan", "feb", "mar", "may", "jun", "jul", "sep", "set", "oct", "out", "nov",
        // Words spelt alike.
        "amplitude", "basal", "color", "complete", "config", "control", "data", "editor", "error", "frontal",
        "general", "grade", "horizontal", "magnitude", "menu", "no", "normal", "ok", "panel", "print", "pulse",
        "serial", "start", "stop", "temporal", "use", "vertical", "visible", "zoom", "as", "do", "arterial",
        "ventricular", "sub",
        // Placeholders of fields a dialog fills when it opens.
        "xx", "xxx"};
    return shared;
}

QStringList ForeignWords::Words(const QString& text)
{
    static const QRegularExpression conversion(QStringLiteral(R"(%[-+ #0]*\d*(?:\.\d+)?[hlL]*[diouxXfFeEgGcs])"));
    // A file's path is data: its folders are named wherever the program was put ("/srv/run/...").
    static const QRegularExpression path(QStringLiteral(R"((?<!\S)(?:[A-Za-z]:)?[/\\~][^\s]*)"));
    static const QRegularExpression word(QStringLiteral(R"([^\W\d_]{2,})"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString plain = text;
    plain.replace(conversion, QStringLiteral(" "));
    plain.replace(path, QStringLiteral(" "));
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(u'&');
    QStringList words;
    for (auto it = word.globalMatch(plain); it.hasNext();)
        words << it.next().captured(0);
    return words;
}

ForeignWords ForeignWords::FromLanguageLibraries()
{
    ForeignWords words;
    for (const char* name : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        const auto loaded = resources::LoadLanguageLibrary(name);
        EXPECT_NE(loaded.library, nullptr) << loaded.error;
        if (!loaded.library)
            continue;
        const resources::LanguageLibrary& library = *loaded.library;
        const Language language = OfLibrary(name);
        for (unsigned id : library.StringIds())
            if (id < kFirstFindingsKey || id > kLastFindingsKey)
                words.AddText(language, QString::fromStdString(library.String(id).value_or("")));
        for (const auto& [templateId, control] : library.DialogKeys())
            words.AddText(language, QString::fromStdString(library.DialogText(templateId, control).value_or("")));
        for (const auto& [menuId, commandId] : library.MenuKeys())
            words.AddText(language, QString::fromStdString(library.MenuText(menuId, commandId).value_or("")));
    }
    return words;
}

void ForeignWords::AddText(Language language, const QString& text)
{
    for (const QString& word : Words(text))
        words_[std::size_t(language)].insert(word.toLower());
}

QStringList ForeignWords::In(const QString& text, Language shown) const
{
    QStringList foreign;
    for (const QString& word : Words(text)) {
        const QString lower = word.toLower();
        if (Shared().count(lower))
            continue;
        const bool theirs = shown == Language::English
                                ? words_[std::size_t(Language::Spanish)].count(lower) ||
                                      words_[std::size_t(Language::Portuguese)].count(lower)
                                : words_[std::size_t(Language::English)].count(lower) != 0;
        if (theirs && !foreign.contains(word))
            foreign << word;
    }
    return foreign;
}

Language ForeignWords::OfLibrary(const std::string& name)
{
    if (name == "ZAVE-Esp")
        return Language::Spanish;
    if (name == "ZAVE-Por")
        return Language::Portuguese;
    return Language::English;
}

}  // namespace zave::testing
