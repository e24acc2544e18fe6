#pragma once
// The ramp editor's window (template 350, "Protocolo de Rampa"). The study document holds one
// for its whole life and shows it through CMervaneDoc::EditRampProtocol; every showing starts
// from the ramp file. The rules live in RampEditor; the window shows its texts and grid and
// forwards the spin buttons, radio buttons, grid clicks and the two commands.

#include "zave/wintypes.h"
#include "zave/exercise/ui/ramp_editor.h"

#include <QDialog>

#include <map>
#include <memory>

class CGridCtrl;
class QLabel;
class QRadioButton;

class CErgoProtocolRampaTread_Dlg : public QDialog {
public:
    explicit CErgoProtocolRampaTread_Dlg(QWidget* parent = nullptr);
    ~CErgoProtocolRampaTread_Dlg() override;

    // IDCANCEL without showing when the ramp file cannot be read (the message has been shown).
    int DoModal();
    // Reads the file, shows the men's table and the row for age 7; FALSE when it cannot.
    BOOL OnInitDialog();

    zave::exercise::ui::RampEditor& GetEditor() { return *m_Editor; }
    CGridCtrl& GetGrid() { return *m_Grid; }

private:
    // The controls from the editor's texts and choices.
    void UpdateControls();

    CGridCtrl* m_Grid = nullptr;
    std::unique_ptr<zave::exercise::ui::RampEditor> m_Editor;
    std::map<int, QLabel*> m_Values;
    QRadioButton* m_Sex[2] = {};
    QRadioButton* m_Equation[2] = {};
};
