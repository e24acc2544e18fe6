// The form's layout: the patient header and the five tabs with their groups, every control
// named as the rules name it.

#include "charts.h"
#include "zave/lodamir/frm_stress.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zave::report {

namespace {

// The same string is both the control's object name and the key report_.Text looks its caption up
// by.
QString ObjectName(const char* name)
{
    return QString::fromLatin1(name);
}

// The pictures of the buttons, drawn here: a green plus (add), a red cross (delete) and a
// door with an arrow (close).
QIcon DrawnIcon(int kind)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Only kinds 0, 1 and 2 are passed in this file; any kind other than 0 or 1 gets the door.
    if (kind == 0) {
        p.setPen(QPen(QColor(0, 110, 0), 1));
        p.setBrush(QColor(40, 170, 40));
        QPainterPath plus;
        plus.addRect(13, 5, 6, 22);
        plus.addRect(5, 13, 22, 6);
        // The two rectangles overlap in the middle. simplified() merges them into one outline so
        // the pen does not draw their inner edges.
        p.drawPath(plus.simplified());
    } else if (kind == 1) {
        p.setPen(QPen(QColor(190, 20, 20), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
    } else {
        p.setPen(QPen(QColor(90, 60, 20), 1.5));
        p.setBrush(QColor(190, 140, 70));
        p.drawRect(4, 3, 16, 26);
        p.setBrush(QColor(40, 40, 40));
        // The knob sits at the door's middle height, near its right edge at x = 20.
        p.drawEllipse(QPointF(16, 17), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 120, 200));
        QPolygonF arrow;
        // The arrow's shaft starts inside the door at x = 18, and its head reaches x = 31, past
        // the door's edge.
        arrow << QPointF(18, 13) << QPointF(24, 13) << QPointF(24, 8) << QPointF(31, 16) << QPointF(24, 24)
              << QPointF(24, 19) << QPointF(18, 19);
        p.drawPolygon(arrow);
    }
    return QIcon(pixmap);
}

QLabel* Plain(const QString& text)
{
    // Plain labels get no object name and no lookup through report_.Text; their text is fixed
    // here.
    return new QLabel(text);
}

}  // namespace

QWidget* TFrmStress::Label(const char* name, bool value)
{
    // The caption comes from report_.Text by the control's name.
    auto* label = new QLabel(report_.Text(ObjectName(name)));
    label->setObjectName(ObjectName(name));
    // A value label shows data rather than a caption. It is bold and can be selected with the
    // mouse so the value can be copied.
    if (value) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return label;
}

QGroupBox* TFrmStress::GroupBox(const char* name)
{
    auto* box = new QGroupBox(report_.Text(ObjectName(name)));
    box->setObjectName(ObjectName(name));
    // With mouse tracking on, the form's event filter also receives mouse moves made over the box
    // with no button held.
    box->setMouseTracking(true);
    box->installEventFilter(this);
    return box;
}

ArrowSpinBox* TFrmStress::SpinField(Spin spin)
{
    auto* field = new ArrowSpinBox;
    field->setObjectName(ObjectName(SpinName(spin)));
    // The value is set before the handler is connected, so the initial value neither writes back
    // to the report nor calls Refresh while the form is being built.
    field->setValue(report_.SpinValue(spin));
    connect(field, &QSpinBox::valueChanged, this, [this, spin](int value) {
        // A change made while refreshing_ is set is not written back and starts no further
        // Refresh.
        if (refreshing_)
            return;
        report_.SetSpin(spin, value);
        Refresh();
    });
    return field;
}

QWidget* TFrmStress::ReadOnlyEdit(const char* name)
{
    auto* edit = new QLineEdit(report_.Text(ObjectName(name)));
    edit->setObjectName(ObjectName(name));
    edit->setReadOnly(true);
    // The width is capped at 60 pixels.
    edit->setMaximumWidth(60);
    return edit;
}

QWidget* TFrmStress::PrintCheckBox(PrintFlag flag)
{
    // The name comes from the PrintFlags entry for the flag.
    const char* name = PrintFlags()[flag].checkBox;
    auto* box = new QCheckBox(report_.Text(ObjectName(name)));
    box->setObjectName(ObjectName(name));
    // clicked fires on user clicks, not on setChecked, so setting the box's state from code does
    // not call SetFlag. No Refresh follows the change.
    connect(box, &QCheckBox::clicked, this, [this, flag](bool on) { report_.SetFlag(flag, on); });
    return box;
}

QAbstractButton* TFrmStress::ChoiceButton(ChoiceGroup group, int choice)
{
    // choice counts from 1: choice 1 takes the first name of the group, at index 0.
    const char* name = ChoiceButtons(group)[choice - 1];
    auto* button = new QToolButton;
    button->setObjectName(ObjectName(name));
    button->setText(report_.Text(ObjectName(name)));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->installEventFilter(this);
    // Each click records the choice through Resaltar and then calls Refresh.
    connect(button, &QToolButton::clicked, this, [this, group, choice] {
        report_.Resaltar(group, choice);
        Refresh();
    });
    return button;
}

QWidget* TFrmStress::PhraseEditor(int g)
{
    // g indexes PhraseGroups and is also the group number passed to each report_ phrase call
    // below.
    const PhraseGroup& group = PhraseGroups()[g];
    auto* editor = new QWidget;
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    auto* combo = new PhraseComboBox;
    combo->setObjectName(ObjectName(group.comboBox));
    combo->setEditable(true);
    // With NoInsert, pressing Enter in the edit adds nothing to the list; new phrases go in only
    // through the add button and Include.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->addItems(report_.Phrases(g).Entries());
    // Index -1 leaves no item selected and the edit empty.
    combo->setCurrentIndex(-1);
    row->addWidget(combo, 1);

    auto* add = new QToolButton;
    add->setObjectName(ObjectName(group.addButton));
    add->setIcon(DrawnIcon(0));
    add->installEventFilter(this);
    auto* remove = new QToolButton;
    remove->setObjectName(ObjectName(group.deleteButton));
    remove->setIcon(DrawnIcon(1));
    // The tooltip is a fixed Portuguese text, not a report_.Text caption, and this button gets no
    // event filter, unlike add and clear.
    remove->setToolTip(QStringLiteral("Apagar Opção"));
    auto* clear = new QToolButton;
    clear->setObjectName(ObjectName(group.clearButton));
    clear->setText(report_.Text(ObjectName(group.clearButton)));
    clear->installEventFilter(this);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(clear);
    layout->addLayout(row);

    // The memo's object name comes from the findings group that the phrase group's memoGroup
    // points at.
    const FindingsGroup& findings = FindingsGroups()[group.memoGroup];
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(ObjectName(findings.memo));
    // Tab moves focus instead of typing a tab into the memo.
    memo->setTabChangesFocus(true);
    memo->viewport()->setMouseTracking(true);
    // A QPlainTextEdit receives its mouse events on its viewport, so tracking and the filter are
    // set there rather than on the memo itself.
    memo->viewport()->installEventFilter(this);
    layout->addWidget(memo, 1);

    connect(combo, &PhraseComboBox::DropDown, this, [this, g] {
        report_.DropDown(g);
        // Opening the drop-down first lets the report act on group g, then reloads the list with
        // false.
        RefreshPhraseList(g, false);
    });
    connect(combo, &QComboBox::activated, this, [this, g, combo](int index) {
        // The memo is redrawn only when Pick reports a change.
        if (report_.Pick(g, combo->itemText(index)))
            RefreshMemo(PhraseGroups()[g].memoGroup);
    });
    connect(add, &QToolButton::clicked, this, [this, g, combo] {
        // When Include refuses the text nothing changes; otherwise both the list and the memo are
        // reloaded.
        if (!report_.Include(g, combo->currentText()))
            return;
        RefreshPhraseList(g, true);
        RefreshMemo(PhraseGroups()[g].memoGroup);
    });
    connect(remove, &QToolButton::clicked, this, [this, g, combo] {
        // SelectedIndex picks the entry to delete. After a successful delete the combo's items and
        // edit text are both cleared.
        if (!report_.DeletePhrase(g, combo->SelectedIndex()))
            return;
        combo->clear();
        combo->clearEditText();
    });
    connect(clear, &QToolButton::clicked, this, [this, g] {
        report_.ClearMemo(PhraseGroups()[g].memoGroup);
        RefreshMemo(PhraseGroups()[g].memoGroup);
    });
    const int memoGroup = group.memoGroup;
    // memoGroup is captured by value, and text that RefreshMemo puts in while refreshing_ is set
    // is not written back to the report.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memoGroup, memo] {
        if (!refreshing_)
            report_.SetMemo(memoGroup, MemoTextToLines(memo->toPlainText()));
    });
    return editor;
}

QGroupBox* TFrmStress::PhraseGroupBox(const char* name, int group)
{
    QGroupBox* box = GroupBox(name);
    auto* layout = new QVBoxLayout(box);
    // The margins are small, and the editor is the box's only child.
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(PhraseEditor(group));
    return box;
}

void TFrmStress::BuildForm()
{
    // The top panel takes its fixed height, and the tab panel, added with stretch 1, takes the
    // rest.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopPanel());

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setDocumentMode(false);
    // The initializers run left to right, so the pages are built in tab order; pressureChart_ and
    // heartRateChart_ are set during BuildPA and BuildECG.
    const std::pair<QWidget*, const char*> tabs[] = {
        {BuildHistorico(), "ts_Historico"}, {BuildPA(), "ts_PA"},
        {BuildECG(), "ts_ECG"},             {BuildAnalise(), "ts_Analise"},
        {BuildConclusiones(), "ts_Conclusiones"},
    };
    for (const auto& [page, name] : tabs) {
        page->setObjectName(ObjectName(name));
        page->setMouseTracking(true);
        page->installEventFilter(this);
        // Each tab's caption is looked up by the page's object name.
        pages_->addTab(page, report_.Text(ObjectName(name)));
    }
    panelLayout->addWidget(pages_);
    layout->addWidget(panel, 1);

    // The exam record's hidden fields.
    auto* code = new QLineEdit(this);
    // These two are children of the form but sit in no layout. They stay hidden, and their object
    // names are their only handle here.
    code->setObjectName(QStringLiteral("DBEdit36"));
    code->hide();
    auto* performed = new QPlainTextEdit(this);
    performed->setObjectName(QStringLiteral("dbMemoReal"));
    performed->hide();
}

QWidget* TFrmStress::BuildTopPanel()
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel2"));
    // The panel's height is fixed at 65 pixels, enough for the two rows of fields.
    panel->setFixedHeight(65);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(10, 4, 6, 4);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    // Each pair puts a right-aligned caption in the given column and a bold value label in the
    // next column, spanning span columns.
    const auto pair = [&](int row, int column, const char* caption, const char* value, int span = 1) {
        fields->addWidget(Label(caption), row, column, Qt::AlignRight);
        fields->addWidget(Label(value, true), row, column + 1, 1, span);
    };
    pair(0, 0, "lbPatID", "lb_PatIDErgo");
    // The name value spans columns 3 to 5, so the next pair on row 0 starts at column 6.
    pair(0, 2, "lbNomePaciente", "lb_NomePacienteErgo", 3);
    pair(0, 6, "lbIdade", "lb_IdadeErgo");
    pair(0, 8, "lbSexo", "lb_SexoErgo");
    pair(1, 0, "lbSolicitante", "lb_SolicitanteErgo");
    pair(1, 2, "lbAltura", "lb_AlturaErgo");
    pair(1, 4, "lbPeso", "lb_PesoErgo");
    pair(1, 6, "lbIMC", "lb_IMCErgo");
    pair(1, 8, "lbProtocolo", "lb_ProtocoloErgo");
    // Only the odd columns, 1, 3, 5, 7 and 9, which hold the values, take extra width.
    for (int column = 1; column < 10; column += 2)
        fields->setColumnStretch(column, 1);
    layout->addLayout(fields, 1);

    auto* next = new QToolButton;
    next->setObjectName(QStringLiteral("sp_Next"));
    next->setIcon(DrawnIcon(2));
    next->setIconSize(QSize(40, 40));
    next->setAutoRaise(true);
    // The door button closes the dialog; the form has no other close button here.
    connect(next, &QToolButton::clicked, this, &QDialog::close);
    layout->addWidget(next);
    return panel;
}

QWidget* TFrmStress::BuildHistorico()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    // The second argument is the row of PhraseGroups the box edits.
    grid->addWidget(PhraseGroupBox("gb_MotivoTeste", 0), 0, 0);
    grid->addWidget(PhraseGroupBox("gb_MedicamentosUso", 1), 0, 1);
    grid->addWidget(PhraseGroupBox("gb_Historico", 2), 1, 0);
    grid->addWidget(PhraseGroupBox("gb_FactoresRisco", 3), 1, 1);
    grid->addWidget(PhraseGroupBox("gb_SintomasAntesTeste", 4), 2, 0);
    // The comments box uses group 13, the last row of PhraseGroups.
    grid->addWidget(PhraseGroupBox("gb_Comentarios", 13), 2, 1);
    return page;
}

QWidget* TFrmStress::BuildPA()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* left = new QVBoxLayout;
    QGroupBox* basal = GroupBox("gb_PresionArterial");
    auto* basalGrid = new QGridLayout(basal);
    // Row 0 holds the title, row 1 the column heads, and rows 2 to 4 the three positions.
    basalGrid->addWidget(Label("lb_AntesTeste"), 0, 0, 1, 3);
    // The column heads of the basal pressures; Refresh puts them in the report's language.
    QLabel* systolicHead = Plain(QStringLiteral("Sistólica"));
    systolicHead->setObjectName(QStringLiteral("lb_CabecaSistolica"));
    QLabel* diastolicHead = Plain(QStringLiteral("Diastólica"));
    diastolicHead->setObjectName(QStringLiteral("lb_CabecaDiastolica"));
    basalGrid->addWidget(systolicHead, 1, 1, Qt::AlignCenter);
    basalGrid->addWidget(diastolicHead, 1, 2, Qt::AlignCenter);
    const struct {
        const char* button;
        Spin systolic;
        Spin diastolic;
    } rows[] = {
        {"rb_Acostado", Spin::SistolicaAcostado, Spin::DiastolicaAcostado},
        {"rb_Deitado", Spin::SistolicaSentado, Spin::DiastolicaSentado},
        {"rb_EmPe", Spin::SistolicaParado, Spin::DiastolicaParado},
    };
    for (int r = 0; r < 3; ++r) {
        auto* button = new QRadioButton(report_.Text(ObjectName(rows[r].button)));
        button->setObjectName(ObjectName(rows[r].button));
        // The radio buttons share the basal box as parent, so Qt makes them exclusive. Position
        // numbers passed to SelectPosition run from 1 to 3.
        connect(button, &QRadioButton::clicked, this, [this, r] {
            report_.SelectPosition(r + 1);
            Refresh();
        });
        basalGrid->addWidget(button, r + 2, 0);
        basalGrid->addWidget(SpinField(rows[r].systolic), r + 2, 1);
        basalGrid->addWidget(SpinField(rows[r].diastolic), r + 2, 2);
    }
    left->addWidget(basal);

    QGroupBox* maxima = GroupBox("gb_PresionArterialBis");
    auto* maximaGrid = new QGridLayout(maxima);
    maximaGrid->addWidget(Label("lb_PASMaxima"), 0, 0);
    maximaGrid->addWidget(SpinField(Spin::PASMaxima), 0, 1);
    maximaGrid->addWidget(Label("lb_PorcAumentoPAS"), 1, 0);
    maximaGrid->addWidget(ReadOnlyEdit("dbe_PorcAumentoPAS"), 1, 1);
    maximaGrid->addWidget(Label("lb_PADMaxima"), 2, 0);
    maximaGrid->addWidget(SpinField(Spin::PADMaxima), 2, 1);
    maximaGrid->addWidget(Label("lb_PorcAumentoPAD"), 3, 0);
    maximaGrid->addWidget(ReadOnlyEdit("dbe_PorcAumentoPAD"), 3, 1);
    maximaGrid->addWidget(PrintCheckBox(PrintPA), 4, 0, 1, 2);
    // Stretching column 0 gives extra width to the captions, so the spin boxes and read-only
    // fields keep their own size.
    maximaGrid->setColumnStretch(0, 1);
    left->addWidget(maxima);
    left->addStretch(1);
    // The left column has stretch 0 and the right has 1, so the right column gets all extra width.
    layout->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    // The phrase box and the chart share the right column's height in a 2 to 3 ratio.
    right->addWidget(PhraseGroupBox("gb_ComportamientoPA", 6), 2);
    right->addWidget(Label("lb_PA", true));
    pressureChart_ = new PressureChart;
    right->addWidget(pressureChart_, 3);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TFrmStress::BuildECG()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;

    QGroupBox* rates = GroupBox("gb_FC");
    auto* grid = new QGridLayout(rates);
    grid->addWidget(Label("lb_FC_SubMaxima"), 0, 0);
    grid->addWidget(SpinField(Spin::FC_SubMaxima), 0, 1);
    grid->addWidget(Label("lb_FC_Maxima"), 1, 0);
    grid->addWidget(SpinField(Spin::FC_Maxima), 1, 1);
    grid->addWidget(Label("lb_FC_Alcanzada"), 2, 0);
    grid->addWidget(SpinField(Spin::FC_Alcanzada), 2, 1);
    grid->addWidget(Label("lb_FC_Alcanzado"), 3, 0);
    grid->addWidget(ReadOnlyEdit("dbe_PorcFC_Alcanzada"), 3, 1);
    // This label spans both columns and has no field next to it.
    grid->addWidget(Label("lb_FC_MaximaPreestablecida"), 4, 0, 1, 2);
    grid->addWidget(PrintCheckBox(PrintFC), 5, 0, 1, 2);
    // The empty stretching row 6 keeps the rows above packed at the top.
    grid->setRowStretch(6, 1);
    top->addWidget(rates, 0);

    QGroupBox* analysis = GroupBox("gb_AnalisisECG");
    auto* analysisLayout = new QGridLayout(analysis);
    analysisLayout->addWidget(Label("lb_AnalisisECG", true), 0, 0, 1, 2);
    analysisLayout->addWidget(Label("lb_ECG_AntesTeste"), 1, 0);
    analysisLayout->addWidget(Label("lb_ECG_DespuesTeste"), 1, 1);
    // Groups 8 and 9 share one box, side by side, instead of each having a group box of its own.
    analysisLayout->addWidget(PhraseEditor(8), 2, 0);
    analysisLayout->addWidget(PhraseEditor(9), 2, 1);
    top->addWidget(analysis, 1);
    // The top row and the chart share the page's height in a 2 to 3 ratio.
    layout->addLayout(top, 2);

    layout->addWidget(Label("lb_FC", true));
    heartRateChart_ = new HeartRateChart;
    layout->addWidget(heartRateChart_, 3);
    return page;
}

QWidget* TFrmStress::BuildAnalise()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(PhraseGroupBox("gb_Arritmias", 10), 0, 0);
    grid->addWidget(PhraseGroupBox("gb_DisturbiosConduccion", 11), 1, 0);

    QGroupBox* st = GroupBox("gb_AnalisisST");
    auto* stLayout = new QGridLayout(st);
    stLayout->addWidget(Label("lb_Y_Direccion", true), 0, 0, 1, 2);
    for (int c = 1; c <= 5; ++c)
        stLayout->addWidget(ChoiceButton(ChoiceGroup::STDirection, c), 1 + (c - 1) / 2, (c - 1) % 2);
    stLayout->addWidget(Label("lb_Y_Concavidad", true), 4, 0, 1, 2);
    for (int c = 1; c <= 3; ++c)
        stLayout->addWidget(ChoiceButton(ChoiceGroup::STConcavity, c), 5 + (c - 1) / 2, (c - 1) % 2);
    stLayout->addWidget(PrintCheckBox(PrintST), 7, 0, 1, 2);
    stLayout->setRowStretch(8, 1);
    grid->addWidget(st, 0, 1);

    QGroupBox* t = GroupBox("gb_AnalisisT");
    auto* tLayout = new QGridLayout(t);
    // Polarity, form and amplitude, each group on rows of its own.
    int row = 0;
    for (const auto& [group, count] : {std::pair{ChoiceGroup::TPolarity, 3}, std::pair{ChoiceGroup::TForm, 2},
                                       std::pair{ChoiceGroup::TAmplitude, 3}}) {
        for (int c = 1; c <= count; ++c)
            tLayout->addWidget(ChoiceButton(group, c), row + (c - 1) / 2, (c - 1) % 2);
        // Worked example: polarity (3 buttons) fills rows 0 to 1 with a spacer at row 2, form (2
        // buttons) fills row 3 with a spacer at row 4, and amplitude fills rows 5 to 6 with a
        // spacer at row 7, so the print box lands on row 8.
        row += (count + 1) / 2;
        tLayout->setRowMinimumHeight(row++, 6);
    }
    tLayout->addWidget(PrintCheckBox(Print_T), row, 0, 1, 2);
    tLayout->setRowStretch(row + 1, 1);
    grid->addWidget(t, 1, 1);

    grid->addWidget(PhraseGroupBox("gb_SintomasDuranteTeste", 7), 0, 2);

    QGroupBox* capacity = GroupBox("gb_CapacidadFisica");
    auto* capacityGrid = new QGridLayout(capacity);
    capacityGrid->setVerticalSpacing(2);
    capacityGrid->addWidget(Label("lb_ConsumoO2", true), 0, 0, 1, 3);
    capacityGrid->addWidget(Plain(QStringLiteral("ml/kg/min")), 1, 1, Qt::AlignCenter);
    capacityGrid->addWidget(Plain(QStringLiteral("METs")), 1, 2, Qt::AlignCenter);
    // Builds a centred cell reading "prefix low", or "low - high" when a high name is given; low
    // and high are label names looked up through Label.
    const auto range = [&](const char* low, const char* high, const char* prefix) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addStretch(1);
        if (prefix)
            l->addWidget(Plain(QString::fromLatin1(prefix)));
        l->addWidget(Label(low));
        if (high) {
            l->addWidget(Plain(QStringLiteral("-")));
            l->addWidget(Label(high));
        }
        l->addStretch(1);
        return w;
    };
    const auto labels = ThresholdLabels();
    const auto mets = ThresholdMetLabels();
    // Choices 1 to 5 go on grid rows 2 to 6, below the title row and the unit row.
    for (int c = 1; c <= 5; ++c) {
        capacityGrid->addWidget(ChoiceButton(ChoiceGroup::Capacity, c), c + 1, 0);
        if (c == 1) {
            capacityGrid->addWidget(range(labels[0], nullptr, "<"), c + 1, 1);
            capacityGrid->addWidget(range(mets[0], nullptr, "<"), c + 1, 2);
        } else if (c == 5) {
            capacityGrid->addWidget(range(labels[7], nullptr, ">"), c + 1, 1);
            capacityGrid->addWidget(range(mets[7], nullptr, ">"), c + 1, 2);
        } else {
            // Worked example: choice 2 uses names 1 and 2, choice 3 uses 3 and 4, and choice 4
            // uses 5 and 6, so with the two open ends at 0 and 7, eight names are used.
            const int low = 2 * c - 3;
            capacityGrid->addWidget(range(labels[low], labels[low + 1], nullptr), c + 1, 1);
            capacityGrid->addWidget(range(mets[low], mets[low + 1], nullptr), c + 1, 2);
        }
    }
    capacityGrid->addWidget(Label("lb_ConsumoMiocardio"), 7, 0);
    auto* oxygen = new QWidget;
    auto* oxygenLayout = new QHBoxLayout(oxygen);
    oxygenLayout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [name, unit] : {std::pair{"e_ConsumoMiocardioO2", "ml/kg/min"},
                                     std::pair{"e_ConsumoMiocardioO2METs", "METs"}}) {
        auto* edit = new QLineEdit(report_.Text(ObjectName(name)));
        edit->setObjectName(ObjectName(name));
        edit->setFixedWidth(56);
        // The converted name is captured, not the pointer from the pair list.
        const QString control = ObjectName(name);
        // textEdited fires only on user edits, not on setText, so filling the field from code does
        // not call SetText.
        connect(edit, &QLineEdit::textEdited, this, [this, control](const QString& text) { report_.SetText(control, text); });
        oxygenLayout->addWidget(edit);
        oxygenLayout->addWidget(Plain(QString::fromLatin1(unit)));
    }
    oxygenLayout->addStretch(1);
    capacityGrid->addWidget(oxygen, 7, 1, 1, 2);
    capacityGrid->addWidget(PrintCheckBox(PrintCapacidadFisica), 8, 0, 1, 3);
    capacityGrid->setRowStretch(9, 1);
    grid->addWidget(capacity, 1, 2);

    // The three columns share the page's width equally.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* TFrmStress::BuildConclusiones()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    // The conclusion box gets twice the extra height of the Devido box.
    layout->addWidget(PhraseGroupBox("gb_Devido", 5), 1);
    layout->addWidget(PhraseGroupBox("gb_Conclusion", 12), 2);
    return page;
}

}  // namespace zave::report
