#pragma once
// What a phrase dialog does, apart from its window: the text being written and the phrase list
// it picks from, adds to and deletes from. List changes are written at once; the text reaches
// the study only through OK.

#include "zave/database/ui/phrase_records.h"

#include <QString>

#include <vector>

class CPhraseEditor {
public:
    CPhraseEditor(CZaveDatabase* database, const PhraseTable& table) : m_pDatabase(database), m_Table(table) {}
    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }

    struct Phrase {
        int id = 0;
        QString text;
    };

    // Reads the list anew (in the query's order) and clears the chosen flag.
    void Reload();
    // A phrase picked in the list: the text gets a blank and the phrase. Returns the entry to
    // show selected afterwards (the first that begins with the phrase), -1 when none.
    int Choose(int index);
    // Adds the combo's text as a phrase (even an empty one) and to the text, refused or not.
    void Add(const QString& comboText);
    // Deletes the phrase chosen last; nothing unless the last list action was choosing one.
    // The row is the one that was chosen, even when the list changed meanwhile.
    void Delete();
    void Clear() { m_Text.clear(); }

    const std::vector<Phrase>& Phrases() const { return m_Phrases; }

    QString m_Text;
    BYTE m_Chosen = 0;
    int m_ChosenId = 0;
    QString m_ChosenPhrase;

private:
    CZaveDatabase* m_pDatabase;
    const PhraseTable& m_Table;
    std::vector<Phrase> m_Phrases;
};
