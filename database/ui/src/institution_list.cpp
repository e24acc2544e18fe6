/*
 * The institutions read from the database are kept as named entries, and the five text fields of
 * an institution are checked here and copied into a record. Load empties the list first, so a null
 * database leaves it empty. CheckLimits looks at the fields in the order name, address, email,
 * fax, phone, and reports only the first one over its limit, along with the id of the control to
 * mark.
 */
#include "zave/database/ui/institution_list.h"

#include "zave/database/ui/texts.h"

void CInstitutionList::Load(CZaveDatabase* database)
{
    m_Entries.Clear();
    if (!database)
        return;
    CDB_Instituciones rs(database);
    rs.OpenAll();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TInstitutionData data;
        data.ID = rs.GetRecordId();
        data.nombre = rs.GetNameField();
        data.telefono = rs.GetTel();
        data.fax = rs.GetFax();
        data.email = rs.GetEmail();
        data.direccion = rs.GetDir();
        m_Entries.Add(data.nombre, data);
    }
}

std::optional<EditorRefusal> InstitutionTexts::CheckLimits() const
{
    const struct {
        int control;
        const QString* text;
        int limit;
    } fields[] = {{1201, &name, kInstitutionNameLimit},
                  {1047, &address, kInstitutionAddressLimit},
                  {1198, &email, kInstitutionEmailLimit},
                  {1048, &fax, kInstitutionFaxLimit},
                  {1046, &phone, kInstitutionPhoneLimit}};
    for (const auto& f : fields) {
        if (f.text->size() > f.limit)
            return EditorRefusal{f.control, zave::dbui::TooManyCharactersText(f.limit)};
    }
    return std::nullopt;
}

void InstitutionTexts::CopyTo(TInstitutionData* record) const
{
    record->nombre = name;
    record->telefono = phone;
    record->fax = fax;
    record->email = email;
    record->direccion = address;
}
