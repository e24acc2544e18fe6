#pragma once
// What a findings page does with its category of options, apart from its window.

#include "zave/database/ui/findings_records.h"

class CLaudoCategoryEditor {
public:
    CLaudoCategoryEditor(TLaudoOptionSet* set, CDB_Laudo* recordset, int category)
        : m_pSet(set), m_pRecordset(recordset), m_Category(category) {}

    int GetCategory() const { return m_Category; }
    int Count() const;
    QString Name(int index) const;
    BOOL Checked(int index) const;
    // The user's check mark becomes the option's value, saved with the study's findings.
    void SetChecked(int index, BOOL checked);
    // A new option of the category (kind 1, empty aux); TRUE when the catalogue took it.
    BOOL Add(const QString& name);
    // Removes every option of the category named as the line; TRUE when the catalogue did.
    BOOL Delete(int index);

private:
    TLaudoOption* At(int index) const;

    TLaudoOptionSet* m_pSet;
    CDB_Laudo* m_pRecordset;
    int m_Category;
};
