/*
 * Keeps an in-memory list of one phrase table's id and text pairs, and builds m_Text by appending
 * each chosen or added phrase after a space. Reload refetches the list from the database, and
 * Choose, Add and Delete each end by reloading, so any index a caller holds refers to the new
 * list. Without a database the list stays empty, but Add still appends to m_Text.
 */
#include "zave/database/ui/phrase_editor.h"

void CPhraseEditor::Reload()
{
    // Clearing m_Chosen here means any reload, including the ones inside Choose and Delete,
    // forgets the last choice.
    m_Phrases.clear();
    m_Chosen = 0;
    if (!m_pDatabase)
        return;
    CDB_Phrases rs(m_pDatabase, m_Table);
    rs.OpenAll();
    for (; !rs.IsEOF(); rs.MoveNext())
        m_Phrases.push_back({rs.GetRecordId(), rs.GetNameField()});
}

// Returns the index, in the reloaded list, of the first phrase that starts with the chosen text,
// case aside. For example, choosing "normal" can return the index of "Normal study" if that phrase
// comes first. An empty chosen phrase matches only an empty one. An index out of range returns -1
// and changes nothing.
int CPhraseEditor::Choose(int index)
{
    if (index < 0 || index >= int(m_Phrases.size()))
        return -1;
    m_ChosenPhrase = m_Phrases[std::size_t(index)].text;
    m_ChosenId = m_Phrases[std::size_t(index)].id;
    // Reload resets m_Chosen to 0, so m_Chosen is set to 1 only after it.
    Reload();
    int shown = -1;
    for (std::size_t i = 0; i < m_Phrases.size() && shown < 0; ++i) {
        const QString& text = m_Phrases[i].text;
        if (m_ChosenPhrase.isEmpty() ? text.isEmpty() : text.startsWith(m_ChosenPhrase, Qt::CaseInsensitive))
            shown = int(i);
    }
    m_Text += QStringLiteral(" ") + m_ChosenPhrase;
    m_Chosen = 1;
    return shown;
}

void CPhraseEditor::Add(const QString& comboText)
{
    if (m_pDatabase) {
        CDB_Phrases rs(m_pDatabase, m_Table);
        rs.AddPhrase(comboText);
    }
    m_Text += QStringLiteral(" ") + comboText;
    Reload();
}

// Works only after a Choose. Its first Reload clears m_Chosen, so a second Delete without a new
// Choose returns at once.
void CPhraseEditor::Delete()
{
    if (!m_Chosen)
        return;
    Reload();
    if (m_pDatabase) {
        CDB_Phrases rs(m_pDatabase, m_Table);
        rs.DeletePhrase(m_ChosenId);
    }
    Reload();
}
