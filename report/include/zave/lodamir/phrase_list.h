#pragma once
// The phrase lists beside the findings memos: ready-made sentences kept one per line in a
// Windows-1252 text file of their own under c:\laudo, picked into the memo, extended and pruned.

#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <span>

namespace zave::report {

inline constexpr int kPhraseGroupCount = 14;

// One phrase group of the form: its controls and its file. The memo is findings group
// `memoGroup` (FindingsGroups()).
struct PhraseGroup {
    const char* comboBox;
    int memoGroup;
    const char* addButton;
    const char* clearButton;
    const char* deleteButton;
    const char* file;  // Windows path
    bool sorted;
};
const std::array<PhraseGroup, kPhraseGroupCount>& PhraseGroups();

// The entries a group's list holds before its first drop-down.
QStringList InitialPhrases(int group);

// The ready-made conclusions are stored as the first lists wrote them (Portuguese, two of them
// misspelt): a phrase file holds them so, and every list shows them in the editor's language.
struct StockPhrase {
    const char* stored;
    const char* english;
    const char* spanish;
    const char* portuguese;
};
std::span<const StockPhrase> StockPhrases();
// What a list shows for an entry: a stock phrase in the language (TTranslate's index), any
// other entry as it is.
QString ShownPhrase(const QString& entry, int language);

class PhraseList {
public:
    PhraseList(std::filesystem::path file, bool sorted, QStringList initial = {});

    const std::filesystem::path& File() const { return file_; }
    // The entries as the file holds them, and as the list shows them.
    const QStringList& Entries() const { return entries_; }
    QStringList Shown() const;
    // The language the list shows its stock phrases in (TTranslate's index).
    void SetLanguage(int language) { language_ = language; }
    bool Sorted() const { return sorted_; }

    // Empties the list and loads the file, one entry per line. A missing or unreadable file
    // leaves the list empty and gives false with "Cannot open file <name>".
    bool Load(QString* error);
    // Writes the whole list, replacing the file; false with "Cannot create file <name>".
    bool Save(QString* error) const;

    // Whether a typed text may be added: not empty and not already an entry as stored or as
    // shown (case counts).
    bool ChequeoFrase(const QString& text) const;
    // Adds at the end, or at the sorted place (case ignored) for a sorted list; returns the
    // index of the new entry.
    int Add(const QString& text);
    // Removes the entry at the index; false when there is none.
    bool Remove(int index);
    void Clear() { entries_.clear(); }

private:
    std::filesystem::path file_;
    bool sorted_;
    QStringList entries_;
    int language_ = 0;
};

// Appends the phrase as a new memo line unless it is empty or the memo already has a line
// equal to it, case ignored. Returns whether a line was added.
bool AppendPhraseToMemo(QStringList& memo, const QString& phrase);

}  // namespace zave::report
