/*
 * Builds the ramp editor dialog in Qt and connects it to a RampEditor that owns the tables and
 * every shown value. Each value label is registered in m_Values under its control id. After a
 * spin, grid click, radio click or restore, the matching editor handler runs. UpdateControls then
 * copies the editor's text for each id into its label and sets the radio buttons from the editor's
 * state. DoModal opens the editor before anything is shown.
 */
#include "zave/exercise/ui/ramp_editor_dlg.h"

#include "dialog_widgets.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/grid/grid_ctrl.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zave::exercise::ui;

namespace {

// Passed to every Text and MakeButton call as the dialog whose strings are looked up, each call
// with its own fallback text.
constexpr UINT T = IDD_RAMP_EDITOR;

}  // namespace

CErgoProtocolRampaTread_Dlg::CErgoProtocolRampaTread_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(T, "caption", "Protocolo de Rampa"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // A value text with its spin (spinId 0: none) placed at (row, column) of a grid layout.
    const auto value = [this](QGridLayout* grid, int row, int column, int id, int spinId) {
        QLabel* text = MakeValueText(this, id, 60);
        m_Values[id] = text;
        auto* cell = new QHBoxLayout;
        cell->setSpacing(1);
        cell->addWidget(text);
        if (spinId != 0) {
            cell->addWidget(MakeSpin(this, spinId, [this, spinId](int delta) {
                m_Editor->OnSpin(spinId, delta);
                UpdateControls();
            }));
        }
        cell->addStretch();
        grid->addLayout(cell, row, column);
    };
    // Labels that belong to a control are looked up by its id; plain labels pass 0 and are looked
    // up by key.
    const auto label = [this](const char* key, int id, const char* fallback) {
        return new QLabel(id != 0 ? Text(T, id, fallback) : Text(T, key, fallback), this);
    };

    // The ramp as a whole.
    auto* values = new QGridLayout;
    values->setHorizontalSpacing(12);
    values->addWidget(label(nullptr, IDC_RAMP_LENGTH, "Tempo proposto de esforço (min.)"), 0, 0);
    value(values, 0, 1, IDC_RAMP_LENGTH, IDC_RAMP_LENGTH_SPIN);
    values->addWidget(label(nullptr, IDC_RAMP_STEPS, "Cantidad de mediciones de PA"), 1, 0);
    value(values, 1, 1, IDC_RAMP_STEPS, IDC_RAMP_STEPS_SPIN);
    values->addWidget(label(nullptr, IDC_RAMP_STEP_DURATION, "Intervalo entre medições da PA (min.)"), 2, 0);
    value(values, 2, 1, IDC_RAMP_STEP_DURATION, 0);
    values->addWidget(label(nullptr, IDC_RAMP_INTERVAL, "Intervalo para control da esteira (seg.)"), 3, 0);
    value(values, 3, 1, IDC_RAMP_INTERVAL, IDC_RAMP_INTERVAL_SPIN);

    // Start and end values with their rates.
    auto* ranges = new QGridLayout;
    ranges->setHorizontalSpacing(12);
    ranges->addWidget(label("label_start", 0, "Inicial"), 0, 1, Qt::AlignCenter);
    ranges->addWidget(label("label_end", 0, "Final"), 0, 2, Qt::AlignCenter);
    ranges->addWidget(label(nullptr, IDC_RAMP_SPEED_RATE, "Razão"), 0, 3, Qt::AlignCenter);
    ranges->addWidget(label(nullptr, IDC_RAMP_MIN_AGE, "Faixa etária (anos)"), 1, 0);
    value(ranges, 1, 1, IDC_RAMP_MIN_AGE, IDC_RAMP_MIN_AGE_SPIN);
    value(ranges, 1, 2, IDC_RAMP_MAX_AGE, IDC_RAMP_MAX_AGE_SPIN);
    ranges->addWidget(label(nullptr, IDC_RAMP_START_SPEED, "Velocidade (km/h)"), 2, 0);
    value(ranges, 2, 1, IDC_RAMP_START_SPEED, IDC_RAMP_START_SPEED_SPIN);
    value(ranges, 2, 2, IDC_RAMP_END_SPEED, IDC_RAMP_END_SPEED_SPIN);
    value(ranges, 2, 3, IDC_RAMP_SPEED_RATE, IDC_RAMP_SPEED_RATE_SPIN);
    ranges->addWidget(label("label_speed_rate_unit", 0, "(km/h)/min"), 2, 4);
    ranges->addWidget(label(nullptr, IDC_RAMP_START_GRADE, "Inclinação (%)"), 3, 0);
    value(ranges, 3, 1, IDC_RAMP_START_GRADE, IDC_RAMP_START_GRADE_SPIN);
    value(ranges, 3, 2, IDC_RAMP_END_GRADE, IDC_RAMP_END_GRADE_SPIN);
    value(ranges, 3, 3, IDC_RAMP_GRADE_RATE, IDC_RAMP_GRADE_RATE_SPIN);
    ranges->addWidget(label(nullptr, IDC_RAMP_GRADE_RATE, "%/min"), 3, 4);

    auto* vo2 = new QGroupBox(Text(T, "group_vo2", "VO2 máximo (ml/Kg.min)"), this);
    auto* vo2Layout = new QGridLayout(vo2);
    vo2Layout->addWidget(label(nullptr, IDC_RAMP_PREDICTED_VO2, "Previsto"), 0, 0);
    value(vo2Layout, 0, 1, IDC_RAMP_PREDICTED_VO2, 0);
    vo2Layout->addWidget(label(nullptr, IDC_RAMP_REACHED_VO2, "Atingido"), 0, 2);
    value(vo2Layout, 0, 3, IDC_RAMP_REACHED_VO2, IDC_RAMP_REACHED_VO2_SPIN);

    auto* left = new QVBoxLayout;
    left->addLayout(values);
    left->addSpacing(8);
    left->addLayout(ranges);
    left->addSpacing(8);
    left->addWidget(vo2);
    top->addLayout(left, 1);

    // The table shown and the equation, then the commands.
    auto* right = new QVBoxLayout;
    // Builds two exclusive radio buttons with ids firstId and firstId + 1. A button's index is
    // later cast to the editor's Sex or Equation value, and UpdateControls uses those values to
    // index the buttons. The index order must therefore match those enums.
    const auto radioGroup = [this, right](const char* key, const char* title, int firstId, const char* first,
                                          const char* second, QRadioButton* (&buttons)[2]) {
        auto* group = new QGroupBox(Text(T, key, title), this);
        auto* groupLayout = new QVBoxLayout(group);
        auto* exclusive = new QButtonGroup(group);
        const char* texts[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            buttons[i] = new QRadioButton(Text(T, firstId + i, texts[i]), group);
            zave::docview::SetControlId(buttons[i], firstId + i);
            exclusive->addButton(buttons[i], i);
            groupLayout->addWidget(buttons[i]);
        }
        right->addWidget(group);
    };
    radioGroup("group_sex", "Sexo", IDC_RAMP_MEN, "Homens", "Mulheres", m_Sex);
    radioGroup("group_exercise", "Tipo de exercício", IDC_RAMP_EQUATION_0, "Corrida", "Caminhada", m_Equation);
    right->addStretch();
    QPushButton* save = MakeButton(this, T, IDC_RAMP_SAVE, "Guardar Cambios");
    save->setDefault(true);
    QPushButton* restore = MakeButton(this, T, IDC_RAMP_RESTORE, "Valores Estandar");
    QPushButton* close = MakeButton(this, T, IDC_CANCEL, "Cerrar");
    for (QPushButton* button : {save, restore, close})
        right->addWidget(button);
    top->addLayout(right);

    // The grid is created before the editor, which is given a reference to it and fills it.
    m_Grid = new CGridCtrl(0, 0, 0, 0, this);
    zave::docview::SetControlId(m_Grid, IDC_RAMP_GRID);
    // The columns keep their 70 pixels; the grid is as wide as they are, with room for a
    // scroll bar.
    m_Grid->setFixedWidth(RampEditor::kGridColumns * 70 + 2 * m_Grid->frameWidth() + 18);
    m_Grid->setMinimumHeight(230);
    layout->addWidget(m_Grid, 1, Qt::AlignHCenter);

    m_Editor = std::make_unique<RampEditor>(*m_Grid);

    // The grid reports to its parent through this listener. Any WM_COMMAND is taken as a click and
    // passed on with the clicked row, and other messages are ignored.
    m_Grid->SetParentListener([this](UINT message, WPARAM, LPARAM) {
        if (message != WM_COMMAND)
            return;
        m_Editor->OnGridClick(m_Grid->GetClickedRow());
        UpdateControls();
    });
    for (int i = 0; i < 2; ++i) {
        connect(m_Sex[i], &QRadioButton::clicked, this, [this, i] {
            m_Editor->OnSex(static_cast<RampEditor::Sex>(i));
            UpdateControls();
        });
        connect(m_Equation[i], &QRadioButton::clicked, this, [this, i] {
            m_Editor->OnEquation(static_cast<RampEditor::Equation>(i));
            UpdateControls();
        });
    }
    connect(save, &QPushButton::clicked, this, [this] { m_Editor->SaveTables(); });
    connect(restore, &QPushButton::clicked, this, [this] {
        m_Editor->RestoreDefaults();
        UpdateControls();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// m_Editor, which the listener reaches through this, is destroyed right after this body, but the
// grid lives on until QDialog deletes its children. Clearing the listener first keeps a late grid
// message from reaching a destroyed editor.
CErgoProtocolRampaTread_Dlg::~CErgoProtocolRampaTread_Dlg() { m_Grid->SetParentListener(nullptr); }

// Pulls every registered value text and both radio states from the editor. The grid viewport is
// repainted because the editor changes cell texts without repainting.
void CErgoProtocolRampaTread_Dlg::UpdateControls()
{
    for (auto& [id, text] : m_Values)
        text->setText(FromStd(m_Editor->GetText(id)));
    m_Sex[m_Editor->GetSex()]->setChecked(true);
    m_Equation[m_Editor->GetEquation()]->setChecked(true);
    m_Grid->viewport()->update();
}

// The ramp file is read each time the dialog runs; a failed read has already shown its message
// through the editor.
BOOL CErgoProtocolRampaTread_Dlg::OnInitDialog()
{
    if (!m_Editor->Open())
        return FALSE;
    UpdateControls();
    return TRUE;
}

// Returns IDCANCEL without calling exec when Open fails; otherwise exec's result goes through
// DialogResult.
int CErgoProtocolRampaTread_Dlg::DoModal()
{
    if (!OnInitDialog())
        return IDCANCEL;
    return DialogResult(exec());
}
