#pragma once
// The progress dialog of a long save: a bar, its percentage and Cancel. It disables the window
// it is shown over while it is up.

#include "zave/wintypes.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

class CProgressDlg : public QDialog {
public:
    static constexpr UINT kTemplate = 111;
    static constexpr UINT kSavingDataText = 112;   // "Saving Data"
    static constexpr UINT kOpeningStudyText = 113; // "Opening Study"
    static constexpr int kPercentText = 1050;
    static constexpr int kProgressBar = 1051;

    // 0 gives the caption string 112 ("Saving Data"). Without `cancellable` the dialog has no
    // Cancel button, for a step that cannot stop half-way.
    explicit CProgressDlg(UINT captionId = 0, BOOL cancellable = TRUE);
    ~CProgressDlg() override;

    // Disables the parent while the dialog is shown; FALSE when it could not be made.
    BOOL Create(QWidget* parent = nullptr);
    void SetRange(int lower, int upper);
    // Serves pending events first, then moves the bar; returns the previous position.
    int SetPos(int position);
    QString GetPercentText() const;
    void DestroyWindow();

private:
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    UINT captionId_ = kSavingDataText;
    BOOL cancellable_ = TRUE;
    int lower_ = 0;
    int upper_ = 100;
    int step_ = 10;
    BOOL cancelled_ = FALSE;
    BOOL parentDisabled_ = FALSE;
    QPointer<QWidget> parent_;
};
