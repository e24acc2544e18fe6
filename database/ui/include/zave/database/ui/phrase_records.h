#pragma once
// The three phrase lists of the study texts (tables Report, Medication and AditionalInfo):
// reusable phrases shared by every study.

#include "zave/database/recordset.h"
#include "zave/wintypes.h"

#include <QString>

// What tells the three lists apart.
struct PhraseTable {
    const char* readCall;         // the stored query, "{call GetReports()}"
    const char* insertStatement;  // catalogue statements
    const char* deleteStatement;
    const char* readFailure;      // shown when the list cannot be read even after the view is made
    const char* insertFailure;    // shown when a phrase is refused
};

extern const PhraseTable kReportPhrases;
extern const PhraseTable kMedicationPhrases;
extern const PhraseTable kAditionalInfoPhrases;

class CDB_Phrases : public CRecordset {
public:
    CDB_Phrases(CZaveDatabase* database, const PhraseTable& table) : CRecordset(database), m_Table(table) {}

    // Opens the whole list; a missing view is made once; when the list still cannot be read
    // its message is shown and the recordset stays closed (an empty list).
    void OpenAll();
    // TRUE, or the driver's negative code; a refused phrase shows the table's message.
    int AddPhrase(const QString& text);
    // TRUE, or the driver's negative code (no message).
    int DeletePhrase(int id);

    int GetRecordId() const { return m_id; }
    QString GetNameField() const { return m_Text; }

    int m_id = 0;
    QString m_Text;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;

private:
    const PhraseTable& m_Table;
};
