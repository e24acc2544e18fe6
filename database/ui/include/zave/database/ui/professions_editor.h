#pragma once
// What the professions dialog does, apart from its window: browsing, adding and renaming
// professions and picking one.

#include "zave/wintypes.h"

#include <QString>

#include <optional>
#include <vector>

class CZaveDatabase;

struct ProfessionRow {
    int id = 0;
    QString name;
};

class CProfessionsEditor {
public:
    explicit CProfessionsEditor(CZaveDatabase* database = nullptr) : m_pDatabase(database) {}
    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }

    static constexpr int kNameLimit = 50;

    // Every profession in the order the list query gives; a failure reaches the caller as
    // CDBException.
    std::vector<ProfessionRow> ReadProfessions();

    // How the buttons stand.
    struct Buttons {
        bool addEnabled = true;
        bool modifyEnabled = false;
        bool deleteEnabled = false;
        UINT modifyCaption = 2604;   // "Modify", or 2605 "Save" while renaming
        bool templateCaptions = false;  // the template's own captions, after a click in the grid
    };

    // The dialog opens (and opens again after a rename): browsing, Add alone enabled.
    void Open();
    // A click in the grid, with the first selected row (none when no row is selected).
    void Click(const std::optional<ProfessionRow>& selected);
    // Modify: the first press starts renaming the clicked profession; the second (Save)
    // writes the edit text to it. True when the grid must be read again.
    bool Modify(const QString& editText);
    // Add: the edit text becomes a new profession unless it is empty. True when added.
    bool Add(const QString& editText);
    // OK: the chosen profession is the selected row's name, unchanged when none is selected.
    void Choose(const std::optional<QString>& selectedName);

    int m_Mode = 0;  // 0 browsing, 1 renaming
    int m_SelectedId = 0;
    QString m_EditText;
    QString m_Chosen;
    UINT m_Header = 2261;  // the grid's heading: 2261 "Name", 2260 "Profession" after Add
    Buttons m_Buttons;

private:
    CZaveDatabase* m_pDatabase;
};
