#pragma once
// The findings options: a shared catalogue of coded findings (table LaudoOpciones) in six
// categories, and each study's value of every option (table EstudioLaudo).

#include "zave/database/recordset.h"
#include "zave/wintypes.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

struct TLaudoOption {
    int ID = 0;         // LaudoOpciones.ID
    QString Valor;      // the study's value text, empty when none
    int categoria = 0;  // 0 to 5
    int tipo = 0;
    QString aux;
    QString Name;       // shown beside the check box
};

inline constexpr int kLaudoCategories = 6;
// Per category, the options in the order they were loaded; options added later are appended.
using TLaudoOptionArray = std::vector<std::unique_ptr<TLaudoOption>>;
using TLaudoOptionSet = std::array<TLaudoOptionArray, kLaudoCategories>;

// The check mark a value text shows: the whole number it begins with, 0 unchecked and any
// other number checked.
BOOL LaudoValueChecked(const QString& valor);
// The value text a check mark gives.
QString LaudoValueOf(BOOL checked);

class CDB_Laudo : public CDB_BaseClass {
public:
    explicit CDB_Laudo(CZaveDatabase* database) : CDB_BaseClass(database) {}

    // Appends the catalogue's options with the study's values (none for a negative study
    // id); a negative category stands for every category. A row of a category outside 0 to 5
    // has no place in the set and is left out. A failure reaches the caller as CDBException.
    void LoadOptions(TLaudoOptionSet& set, int studyId, int category);
    // The new option's id, -1 when refused; with a set the option is appended to it.
    int InsertOption(const QString& name, int category, int tipo, const QString& aux, TLaudoOptionSet* set);
    // Removes every option of the category with that name, from the catalogue and the set;
    // FALSE (set unchanged) when refused.
    BOOL DeleteOption(const QString& name, int category, TLaudoOptionSet* set);
    // Replaces the study's values by one row per option of the set, all or nothing: when a
    // statement is refused the study keeps the values it had. FALSE then, and for a study
    // without an id, whose values nothing could ever read.
    BOOL SaveStudyValues(const TLaudoOptionSet& set, int studyId);
    // The study's value rows; 0 for a negative id. A failure reaches the caller.
    int CountStudyValues(int studyId);

    int m_ID = 0, m_estudio_id = 0, m_opcion_id = 0;
    QString m_valor_str;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
