#pragma once
// What the institution dialogs do, apart from their windows: the sorted list of institutions
// with their details, and the limits of the five texts.

#include "zave/database/ui/institution_records.h"
#include "zave/database/ui/person_editors.h"
#include "zave/database/ui/sorted_list.h"

#include <optional>

class CInstitutionList {
public:
    // Reads every institution into the sorted list. A failure reaches the caller as
    // CDBException.
    void Load(CZaveDatabase* database);
    // Adds an entry (kept sorted) and returns its index.
    int Add(const TInstitutionData& data) { return m_Entries.Add(data.nombre, data); }
    // The first entry that begins with the name, ignoring case; -1 when none does.
    int Find(const QString& name) const { return m_Entries.FindPrefix(name); }
    const CSortedList<TInstitutionData>& Entries() const { return m_Entries; }

private:
    CSortedList<TInstitutionData> m_Entries;
};

// The five texts of an institution as its dialogs hold them.
struct InstitutionTexts {
    QString name, address, email, fax, phone;

    // The first text over its limit (name 50, address 70, e-mail 45, fax 15, phone 15), with
    // the control it is typed in.
    std::optional<EditorRefusal> CheckLimits() const;
    // Copies the texts into the record, leaving its ID.
    void CopyTo(TInstitutionData* record) const;
};

inline constexpr int kInstitutionNameLimit = 50;
inline constexpr int kInstitutionAddressLimit = 70;
inline constexpr int kInstitutionEmailLimit = 45;
inline constexpr int kInstitutionFaxLimit = 15;
inline constexpr int kInstitutionPhoneLimit = 15;
