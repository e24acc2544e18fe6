/*
 * Keeps the Institution page's list and its chosen row in step with the database. Load fills the
 * list and picks a choice, and Shown turns that choice into texts for the page. SaveChanges and
 * DeleteChosen act on the chosen entry's row and then read the list again, so the list and the
 * selection always come from a fresh read.
 */
#include "zave/settings_pages/institution_page.h"

#include "zave/database/database_error.h"
#include "zave/database/ui/institution_records.h"

namespace zave::settings_pages {

bool InstitutionPage::Load(const QString& name)
{
    // The old choice is dropped first, so a failed read leaves no index pointing into the emptied
    // list.
    selection_ = -1;
    try {
        list_.Load(database_);
    } catch (const CDBException& e) {
        // The list is emptied, so later calls see no entries instead of a partly read list.
        list_ = CInstitutionList();
        ReportDatabaseError(QStringLiteral("%1: %2").arg(e.m_strStatement, e.m_strError), e.m_strStatement);
        return false;
    }
    selection_ = list_.Find(name);
    return true;
}

InstitutionTexts InstitutionPage::Shown() const
{
    InstitutionTexts texts;
    if (!list_.Entries().IsValid(selection_))
        return texts;
    const TInstitutionData& data = list_.Entries().At(selection_).data;
    texts.name = list_.Entries().At(selection_).text;
    texts.phone = data.telefono;
    texts.fax = data.fax;
    texts.email = data.email;
    texts.address = data.direccion;
    return texts;
}

bool InstitutionPage::Reload(const QString& chosenName)
{
    if (!Load(QString()))
        return false;
    // The exact name first; a name that only begins the same way is the next best.
    for (int i = 0; i < list_.Entries().Count(); ++i)
        if (list_.Entries().At(i).text == chosenName)
            selection_ = i;
    if (selection_ < 0)
        selection_ = list_.Find(chosenName);
    return true;
}

InstitutionPage::Outcome InstitutionPage::SaveChanges(const InstitutionTexts& details)
{
    if (!list_.Entries().IsValid(selection_))
        return Outcome::NothingChosen;
    // A copy: the list's entry is changed only by the reload below, after the update succeeded.
    TInstitutionData record = list_.Entries().At(selection_).data;
    // Only rows read from the database carry an id; never write a row by a guessed one.
    if (record.ID <= 0)
        return Outcome::Failed;
    record.telefono = details.phone;
    record.fax = details.fax;
    record.email = details.email;
    record.direccion = details.address;
    if (CDB_Instituciones(database_).UpdateInstitution(&record) != TRUE)
        return Outcome::Failed;
    // The list is read again under the same name, so the page shows the saved details and keeps
    // the same institution chosen.
    const QString name = list_.Entries().At(selection_).text;
    Reload(name);
    return Outcome::Done;
}

InstitutionPage::Outcome InstitutionPage::DeleteChosen()
{
    if (!list_.Entries().IsValid(selection_))
        return Outcome::NothingChosen;
    const TInstitutionData record = list_.Entries().At(selection_).data;
    if (record.ID <= 0 || CDB_Instituciones(database_).DeleteInstitution(&record) != TRUE)
        return Outcome::Failed;
    // The result of the read is not checked: if it fails, the list is empty and the choice below
    // becomes -1.
    Load(QString());
    selection_ = list_.Entries().Count() > 0 ? 0 : -1;
    return Outcome::Done;
}

}  // namespace zave::settings_pages
