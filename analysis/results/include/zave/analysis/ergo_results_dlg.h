#pragma once
// CErgoResultsDlg: the modal dialog "Cardiac Stress Test Results" (template 271). It shows the
// test's stages in a grid (control 1039) from the rules of ErgoResultsTable; "&Apply" writes
// the user's corrections into the document's exercise events and marks the study changed,
// "&Cancel" closes without writing. The document side is ErgoResultsHost.

#include "zave/analysis/ergo_results_table.h"

#include <QDialog>

class CGridCtrl;

namespace zave::analysis {

class ErgoResultsHost {
public:
    // The document's exercise events, read when the dialog opens and written by Apply.
    virtual std::vector<TErgoEvent>& GetErgoEventArray() = 0;
    virtual ResultsSettings GetResultsSettings() = 0;
    virtual void SetStudyChanged(BOOL changed) = 0;

protected:
    ~ErgoResultsHost() = default;
};

}  // namespace zave::analysis

class CErgoResultsDlg : public QDialog {
public:
    static constexpr UINT kTemplateId = 271;
    static constexpr int kGridId = 1039;
    static constexpr int kApplyButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr COLORREF kCellBackground = RGB(255, 255, 224);

    explicit CErgoResultsDlg(zave::analysis::ErgoResultsHost& host, QWidget* parent = nullptr);
    ~CErgoResultsDlg() override;

    // Builds the table; TRUE.
    BOOL OnInitDialog();
    // Apply: the corrections into the events, the study changed, the dialog closed with OK.
    void OnOK();

    CGridCtrl& GetGrid() const { return *m_Grid; }
    // QDialog::exec after building the table: IDOK or IDCANCEL.
    int DoModal();

private:
    zave::analysis::ErgoResultsHost& m_Host;
    zave::analysis::ResultsSettings m_Settings;
    std::vector<zave::analysis::ResultsRow> m_Rows;
    CGridCtrl* m_Grid = nullptr;
};
