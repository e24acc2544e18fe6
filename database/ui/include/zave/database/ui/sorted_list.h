#pragma once
// The entries of a sorted drop-down list with the data each carries, kept as the list keeps
// them, so the dialogs' choices can be decided without the widget.

#include <QString>

#include <utility>
#include <vector>

// Sorted lists put names in alphabetical order without regard to case or accents
// ("Ángela" before "Bruno").
int CompareListTexts(const QString& a, const QString& b);

template <class T>
class CSortedList {
public:
    struct Entry {
        QString text;
        T data;
    };

    void Clear() { m_Entries.clear(); }
    // Inserts after the entries that sort before or equal to it; returns its index.
    int Add(const QString& text, T data)
    {
        auto at = m_Entries.begin();
        while (at != m_Entries.end() && CompareListTexts(at->text, text) <= 0)
            ++at;
        return int(m_Entries.insert(at, Entry{text, std::move(data)}) - m_Entries.begin());
    }
    // The first entry that begins with the text, ignoring case; -1 when none does. An empty
    // text finds nothing: a list is not given a choice the user did not make.
    int FindPrefix(const QString& text) const
    {
        if (text.isEmpty())
            return -1;
        for (std::size_t i = 0; i < m_Entries.size(); ++i) {
            if (m_Entries[i].text.startsWith(text, Qt::CaseInsensitive))
                return int(i);
        }
        return -1;
    }
    int Count() const { return int(m_Entries.size()); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }
    const Entry& At(int index) const { return m_Entries.at(std::size_t(index)); }
    Entry& At(int index) { return m_Entries.at(std::size_t(index)); }
    const std::vector<Entry>& Entries() const { return m_Entries; }

private:
    std::vector<Entry> m_Entries;
};
