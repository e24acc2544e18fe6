#pragma once
// The words of another of the program's languages in a text shown in one of them. English
// shows no word that only the Spanish or Portuguese texts use; Spanish and Portuguese show no
// word that only the English texts use. Words the languages write alike (names, units, lead
// names, "Normal") are on one list; a word of one letter is never counted.

#include <QString>
#include <QStringList>

#include <array>
#include <set>
#include <string>

namespace zave::testing {

enum class Language { English, Spanish, Portuguese };

class ForeignWords {
public:
    // No words yet: texts come with AddText.
    ForeignWords() = default;
    // The words of the three language libraries as built (ZAVE-Eng, ZAVE-Esp, ZAVE-Por), less
    // the findings-file keys that the libraries hold alike and no window shows.
    static ForeignWords FromLanguageLibraries();

    // A text of one language besides the libraries (the report editor's own table).
    void AddText(Language language, const QString& text);

    // The words of `text` that belong to another language than `shown`, as they stand in it.
    QStringList In(const QString& text, Language shown) const;

    // The language a library's name stands for ("ZAVE-Esp").
    static Language OfLibrary(const std::string& name);
    // What a user reads of a text, cut into words: accelerator marks, printf conversions and
    // file paths (a token that begins with a slash, a backslash, "~" or a drive) dropped,
    // words of two letters or more, as written.
    static QStringList Words(const QString& text);
    // The words English and Spanish or Portuguese write alike, in lower case.
    static const std::set<QString>& Shared();

private:
    std::array<std::set<QString>, 3> words_;  // lower case, by Language
};

}  // namespace zave::testing
