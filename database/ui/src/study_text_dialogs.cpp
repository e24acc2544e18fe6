// The study text dialogs.

#include "zave/database/ui/study_text_dialogs.h"

#include "zave/database/ui/study_actors.h"
#include "zave/database/ui/texts.h"
#include "dialog_support.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

using namespace zave::dbui;
using zave::docview::SetControlId;

namespace {

// The texts are written in Arial at 10 points (Liberation Sans has its metrics).
QFont TextFont()
{
    // Builds the study text dialogs. Three phrase dialogs share CPhraseDlg, which pairs an
    // editable combo of stored phrases with a text box; there is also a plain text dialog for the
    // ZAVE interpretation and a form for referring physician, height and weight. CPhraseDlg keeps
    // its text in m_Editor.m_Text: each handler first copies the box into it with TakeText, lets
    // the editor act, then refills the combo and shows the editor's text again. EditStudyText
    // picks a dialog by kind, gives it the database and the text, and writes the text back only
    // when the dialog closes with OK.
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSize(10);
    return font;
}

QPlainTextEdit* TextBox(QWidget* parent, int id)
{
    auto* edit = new QPlainTextEdit(parent);
    SetControlId(edit, id);
    edit->setFont(TextFont());
    edit->setMinimumSize(380, 200);
    return edit;
}

// OK and Cancel stacked at the right, as the study text templates have them.
QVBoxLayout* OkCancelColumn(QDialog* dialog, UINT templateId)
{
    auto* column = new QVBoxLayout;
    QPushButton* ok = Button(dialog, 1, DlgText(templateId, 1, "OK"));
    QPushButton* cancel = Button(dialog, 2, DlgText(templateId, 2, "Cancel"));
    // OK is explicitly not the default button of these dialogs.
    ok->setDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(ok);
    column->addWidget(cancel);
    column->addStretch();
    return column;
}

}  // namespace

// ---- Phrase dialogs ---------------------------------------------------------------------------

CPhraseDlg::CPhraseDlg(UINT templateId, QWidget* parent, const PhraseTable& table, const Ids& ids,
                       const char* caption)
    : CDbDialog(templateId, parent), m_Editor(nullptr, table)
{
    // The caption is looked up among the template's texts, with the given English words as the
    // fallback.
    setWindowTitle(DlgText(templateId, "caption", caption));
    m_Combo = new QComboBox(this);
    SetControlId(m_Combo, ids.combo);
    // Typing in the combo adds no item; OnAdd reads the typed words through currentText.
    m_Combo->setEditable(true);
    m_Combo->setInsertPolicy(QComboBox::NoInsert);
    m_Combo->setMinimumWidth(300);
    QPushButton* add = Button(this, ids.add, QString());
    add->setIcon(DialogIcon("phrase_add"));
    add->setToolTip(DlgText(templateId, ids.add, "Add"));
    QPushButton* remove = Button(this, ids.remove, QString());
    remove->setIcon(DialogIcon("phrase_delete"));
    remove->setToolTip(DlgText(templateId, ids.remove, "Delete"));
    QPushButton* clear = Button(this, ids.clear, DlgText(templateId, ids.clear, "Clear"));
    clear->setIcon(DialogIcon("phrase_clear"));
    m_TextEdit = TextBox(this, ids.text);
    // Enter in the text box starts a new line; it does not close the dialog.
    connect(m_Combo, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnChoose(index); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(m_Combo, 1);
    top->addWidget(add);
    top->addWidget(remove);
    left->addLayout(top);
    left->addWidget(m_TextEdit, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clear);
    bottom->addStretch();
    left->addLayout(bottom);
    layout->addLayout(left, 1);
    layout->addLayout(OkCancelColumn(this, templateId));
}

void CPhraseDlg::FillCombo(int selected)
{
    // Signals are blocked while the list is rebuilt, so no handler runs on the intermediate
    // indexes.
    const QSignalBlocker blocker(m_Combo);
    m_Combo->clear();
    for (const CPhraseEditor::Phrase& phrase : m_Editor.Phrases())
        m_Combo->addItem(phrase.text);
    m_Combo->setCurrentIndex(selected);
    // A negative index also empties the edit line, so no stale typed words stay behind.
    if (selected < 0)
        m_Combo->setEditText(QString());
}

void CPhraseDlg::TakeText()
{
    m_Editor.m_Text = m_TextEdit->toPlainText();
}

BOOL CPhraseDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    // The text given through SetText is shown first, and the phrase list is loaded after it.
    m_TextEdit->setPlainText(m_Editor.m_Text);
    m_Editor.Reload();
    FillCombo();
    return TRUE;
}

void CPhraseDlg::OnChoose(int index)
{
    // The box is copied into the editor before Choose, so words typed since the last action are
    // not lost. Choose returns the index to show.
    TakeText();
    FillCombo(m_Editor.Choose(index));
    m_TextEdit->setPlainText(m_Editor.m_Text);
}

void CPhraseDlg::OnAdd()
{
    TakeText();
    m_Editor.Add(m_Combo->currentText());
    FillCombo();
    m_TextEdit->setPlainText(m_Editor.m_Text);
}

void CPhraseDlg::OnDelete()
{
    TakeText();
    // Deletion happens only while a phrase is chosen; the box is refreshed from the editor either
    // way.
    if (m_Editor.m_Chosen) {
        m_Editor.Delete();
        FillCombo();
    }
    m_TextEdit->setPlainText(m_Editor.m_Text);
}

void CPhraseDlg::OnClear()
{
    // Clearing does not take the box's text first; the editor and the box are both emptied.
    m_Editor.Clear();
    m_TextEdit->clear();
}

void CPhraseDlg::OnOK()
{
    // The box is copied into the editor before closing, so GetText returns what was on screen.
    TakeText();
    CDbDialog::OnOK();
}

CInterpretDlg::CInterpretDlg(QWidget* parent)
    : CPhraseDlg(IDD_INTERPRETATION, parent, kReportPhrases, {1230, 1530, 1527, 1528, 1529}, "ECG Interpretation")
{
}

// Each phrase dialog differs only in its template, its phrase table, its control ids and its
// caption.
CMedicationDlg::CMedicationDlg(QWidget* parent)
    : CPhraseDlg(IDD_MEDICATION, parent, kMedicationPhrases, {1357, 1534, 1531, 1532, 1533}, "Medication")
{
}

CAditionalInfo::CAditionalInfo(QWidget* parent)
    : CPhraseDlg(IDD_ADDITIONAL_INFO, parent, kAditionalInfoPhrases, {1399, 1538, 1535, 1536, 1537},
                 "Additional Information")
{
}

// ---- ZAVE interpretation ----------------------------------------------------------------------

CObservationDlg::CObservationDlg(QWidget* parent) : CDbDialog(IDD_OBSERVATION, parent)
{
    setWindowTitle(DlgText(IDD_OBSERVATION, "caption", "ZAVE Interpretation"));
    m_Edit = TextBox(this, 1230);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_Edit, 1);
    layout->addLayout(OkCancelColumn(this, IDD_OBSERVATION));
}

BOOL CObservationDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    // The text given through SetText is shown here, and OnOK copies the box back into m_Text.
    m_Edit->setPlainText(m_Text);
    return TRUE;
}

void CObservationDlg::OnOK()
{
    m_Text = m_Edit->toPlainText();
    CDbDialog::OnOK();
}

// ---- Study information ------------------------------------------------------------------------

CInformationDlg::CInformationDlg(QWidget* parent) : CDbDialog(IDD_STUDY_INFORMATION, parent)
{
    const UINT t = IDD_STUDY_INFORMATION;
    setWindowTitle(DlgText(t, "caption", "Study Information"));
    // Made in the order they stand, which the tab key follows.
    m_ReferringEdit = Edit(this, 1632);
    m_HeightEdit = Edit(this, 1630);
    m_WeightEdit = Edit(this, 1631);
    m_ReferringEdit->setMinimumWidth(220);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(NamingLabel(this, DlgText(t, 1632, "Referring physician"), m_ReferringEdit), 0, 0);
    grid->addWidget(m_ReferringEdit, 0, 1);
    grid->addWidget(NamingLabel(this, DlgText(t, 1630, "Height"), m_HeightEdit), 1, 0);
    grid->addWidget(m_HeightEdit, 1, 1);
    grid->addWidget(NamingLabel(this, DlgText(t, 1631, "Weight"), m_WeightEdit), 2, 0);
    grid->addWidget(m_WeightEdit, 2, 1);
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, t));
}

void CInformationDlg::SetStudyValues(const QString& referringPhysician, const QString& weight, const QString& height)
{
    m_Referring = referringPhysician;
    // A study without a weight or height (0) shows an empty box, which OK takes as it is.
    m_Weight = weight.toDouble() > 0 ? weight : QString();
    m_Height = height.toDouble() > 0 ? height : QString();
}

BOOL CInformationDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    m_HeightEdit->setText(m_Height);
    m_WeightEdit->setText(m_Weight);
    m_ReferringEdit->setText(m_Referring);
    return FALSE;
}

void CInformationDlg::OnOK()
{
    // Refused here, in the box's own words, rather than by the database at the save.
    if (const std::optional<EditorRefusal> refusal =
            StudyTextTooLong(IDD_STUDY_INFORMATION, 1632, "Referring physician", m_ReferringEdit->text()))
        return ShowRefusal(this, *refusal);
    m_Height = m_HeightEdit->text();
    m_Weight = m_WeightEdit->text();
    // TakeMeasures receives the members themselves, so they already hold the box texts even when
    // it refuses.
    if (const std::optional<EditorRefusal> refusal = TakeMeasures(m_Height, m_Weight, 1630, 1631))
        return ShowRefusal(this, *refusal);
    // The referring physician is stored last, only after both checks have passed.
    m_Referring = m_ReferringEdit->text();
    CDbDialog::OnOK();
}

// ---- Study-text commands ----------------------------------------------------------------------

bool EditStudyText(StudyText which, CZaveDatabase* database, QString& text, QWidget* parent)
{
    // The three phrase kinds share the code after the switch, while the ZAVE interpretation
    // returns from inside its own case.
    std::unique_ptr<CPhraseDlg> phrases;
    switch (which) {
    case StudyText::EcgInterpretation:
        phrases = std::make_unique<CInterpretDlg>(parent);
        break;
    case StudyText::Medication:
        phrases = std::make_unique<CMedicationDlg>(parent);
        break;
    case StudyText::AdditionalInformation:
        phrases = std::make_unique<CAditionalInfo>(parent);
        break;
    case StudyText::ZaveInterpretation: {
        CObservationDlg dialog(parent);
        dialog.SetText(text);
        if (dialog.DoModal() != IDOK)
            return false;
        text = dialog.GetText();
        return true;
    }
    }
    phrases->SetDatabase(database);
    phrases->SetText(text);
    // Cancel returns false and leaves text untouched; only OK replaces it with the dialog's text.
    if (phrases->DoModal() != IDOK)
        return false;
    text = phrases->GetText();
    return true;
}
