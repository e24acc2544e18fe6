/*
 * Holds the professions dialog's state: the clicked id and name, the edit text, a two-step Modify
 * mode, the header text, and the button flags and captions. Click records a selection. Modify's
 * first call arms save mode and its second writes the edit text for the selected id. Add inserts a
 * new name. Without a database, reads return nothing and writes are skipped, but the state changes
 * as usual.
 */
#include "zave/database/ui/professions_editor.h"

#include "zave/database/ui/people_records.h"
#include "zave/database/ui/texts.h"

std::vector<ProfessionRow> CProfessionsEditor::ReadProfessions()
{
    std::vector<ProfessionRow> rows;
    // Without a database the list is empty rather than failing.
    if (!m_pDatabase)
        return rows;
    CDB_ProfessionsNames rs(m_pDatabase);
    rs.OpenAll();
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({rs.GetRecordId(), rs.GetNameField()});
    return rows;
}

void CProfessionsEditor::Open()
{
    m_Header = kStrNameHeader;
    m_Buttons = Buttons{};
}

// Every click, whether or not it hit a row, drops save mode, turns Add and Delete off and Modify
// on, and asks for template captions.
void CProfessionsEditor::Click(const std::optional<ProfessionRow>& selected)
{
    m_Mode = 0;
    m_EditText.clear();
    m_SelectedId = 0;
    m_Buttons.addEnabled = false;
    m_Buttons.modifyEnabled = true;
    m_Buttons.deleteEnabled = false;
    m_Buttons.modifyCaption = kStrModify;
    m_Buttons.templateCaptions = true;
    // The edit stays empty until Modify or Delete shows the clicked name.
    if (selected) {
        m_SelectedId = selected->id;
        m_EditText = selected->name;
    }
}

// Two calls make one edit. The first, in mode 0, only switches to save mode and returns false,
// leaving m_EditText as the clicked name. The second cuts the text to kNameLimit and updates the
// row with m_SelectedId, which is 0 if the last click had no row. It then clears the selection and
// calls Open, which resets the header and the buttons.
bool CProfessionsEditor::Modify(const QString& editText)
{
    if (m_Mode == 0) {
        m_Mode = 1;
        m_Buttons.modifyCaption = kStrSave;
        m_Buttons.templateCaptions = false;
        m_Buttons.addEnabled = false;
        m_Buttons.modifyEnabled = true;
        m_Buttons.deleteEnabled = true;
        return false;
    }
    m_Mode = 0;
    m_EditText = editText.left(kNameLimit);
    if (m_pDatabase) {
        CDB_ProfessionsNames rs(m_pDatabase);
        rs.UpdateProfession(m_EditText, m_SelectedId);
    }
    m_EditText.clear();
    m_SelectedId = 0;
    Open();
    return true;
}

// The text is cut to kNameLimit before the empty check, so only an empty edit is refused; a text
// of spaces is inserted. On success the header switches to the profession header.
bool CProfessionsEditor::Add(const QString& editText)
{
    m_EditText = editText.left(kNameLimit);
    if (m_EditText.isEmpty())
        return false;
    if (m_pDatabase) {
        CDB_ProfessionsNames rs(m_pDatabase);
        rs.InsertProfession(m_EditText);
    }
    m_Header = kStrProfessionHeader;
    m_EditText.clear();
    return true;
}

// nullopt leaves m_Chosen as it was.
void CProfessionsEditor::Choose(const std::optional<QString>& selectedName)
{
    if (selectedName)
        m_Chosen = *selectedName;
}
