#pragma once
// CConfirmMarca: asks whether to keep the mark the space bar made during a scan.

#include "zave/wintypes.h"

class QDialog;
class QWidget;

class CConfirmMarca {
public:
    static constexpr UINT kTemplate = 320;

    explicit CConfirmMarca(QWidget* parent = nullptr) : parent_(parent) {}

    // IDOK on "Si", IDCANCEL on "No".
    int DoModal();
    QDialog* CreateDialogWindow();

private:
    QWidget* parent_;
};
