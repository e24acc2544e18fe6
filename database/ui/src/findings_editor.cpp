/*
 * These functions read and edit one category of a shared option set, where index i is the i-th
 * option in that category's array. Every lookup goes through At, which returns null when there is
 * no set or when the category or index is out of range. In those cases Name gives an empty string,
 * Checked gives FALSE and SetChecked does nothing. Add and Delete go through the recordset, which
 * also changes the set in memory, and both return FALSE when there is no recordset.
 */
#include "zave/database/ui/findings_editor.h"

TLaudoOption* CLaudoCategoryEditor::At(int index) const
{
    if (!m_pSet || m_Category < 0 || m_Category >= kLaudoCategories)
        return nullptr;
    const TLaudoOptionArray& options = (*m_pSet)[std::size_t(m_Category)];
    return index >= 0 && index < int(options.size()) ? options[std::size_t(index)].get() : nullptr;
}

int CLaudoCategoryEditor::Count() const
{
    if (!m_pSet || m_Category < 0 || m_Category >= kLaudoCategories)
        return 0;
    return int((*m_pSet)[std::size_t(m_Category)].size());
}

QString CLaudoCategoryEditor::Name(int index) const
{
    const TLaudoOption* option = At(index);
    return option ? option->Name : QString();
}

BOOL CLaudoCategoryEditor::Checked(int index) const
{
    const TLaudoOption* option = At(index);
    return option && LaudoValueChecked(option->Valor);
}

void CLaudoCategoryEditor::SetChecked(int index, BOOL checked)
{
    if (TLaudoOption* option = At(index))
        option->Valor = LaudoValueOf(checked);
}

BOOL CLaudoCategoryEditor::Add(const QString& name)
{
    if (!m_pRecordset)
        return FALSE;
    return m_pRecordset->InsertOption(name, m_Category, 1, QString(), m_pSet) >= 0;
}

BOOL CLaudoCategoryEditor::Delete(int index)
{
    const TLaudoOption* option = At(index);
    if (!option || !m_pRecordset)
        return FALSE;
    const QString name = option->Name;
    return m_pRecordset->DeleteOption(name, m_Category, m_pSet);
}
