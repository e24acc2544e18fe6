#pragma once
// The editor's language table and its translator: captions and sentence pieces in English,
// Spanish or Portuguese, chosen by the language index of the exchange file.

#include <QString>

#include <span>

namespace zave::report {

class CProfileFile;

// One control whose caption is replaced by a text of the table when the form opens.
struct CaptionControl {
    const char* name;
    int text;
};

// Every control of the form that takes its caption from the table when the form opens, in
// the order they are set.
std::span<const CaptionControl> TranslatedCaptions();

class TTranslate {
public:
    static constexpr int kEnglish = 0;
    static constexpr int kSpanish = 1;
    static constexpr int kPortuguese = 2;

    explicit TTranslate(int language = kEnglish) : language_(language) {}
    // Reads "Language" of section "laudo" of the exchange file: 0 when missing or not a number.
    static TTranslate FromExchange(const CProfileFile& exchange);

    int Language() const { return language_; }
    // The text of that number in the translator's language; empty for a number not in the
    // table. A language index other than 0, 1 or 2 reads the English column.
    QString GetTranslate(int text) const;
    // The text in a given column, as GetTranslate of a translator of that language.
    static QString Text(int text, int language);

private:
    int language_;
};

}  // namespace zave::report
