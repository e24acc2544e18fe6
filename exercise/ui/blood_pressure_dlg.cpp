/*
 * Builds the two blood-pressure dialogs in Qt and passes their input through the entry classes.
 * Each constructor lays out the edits and a centred OK row. DoModal calls OnInitDialog before
 * exec, so the edits show the entry's values and the caption names the stage or title. OK and
 * Enter reach OnOK through the overridden accept; it hands the typed texts to the entry and closes
 * only when they are taken. On a refusal it shows the message, when a message box is set, and
 * selects the refused field. DialogResult turns exec's code into IDOK, IDCANCEL or the code the
 * dialog was ended with.
 */
#include "zave/exercise/ui/blood_pressure_dlg.h"

#include "dialog_widgets.h"
#include "zave/docview/app.h"
#include "zave/exercise/ui/ui_ids.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace zave::exercise::ui;

namespace {

// OK sits between two stretches so it stays centred; its click goes to QDialog::accept, which is
// virtual, so the dialog's override runs OnOK.
QPushButton* OkRow(QDialog* dialog, QVBoxLayout* layout, UINT templateId)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = MakeButton(dialog, templateId, IDC_OK, "OK");
    ok->setMinimumWidth(80);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(ok);
    row->addStretch();
    layout->addLayout(row);
    return ok;
}

}  // namespace

// ---- One reading -------------------------------------------------------------------------------

CBloodPressure::CBloodPressure(QWidget* parent) : QDialog(parent), m_MessageBox(DefaultMessageBox())
{
    // Texts are looked up in this dialog's template by key, with the given fallback when the
    // template has none.
    const UINT t = IDD_BLOOD_PRESSURE;
    setWindowTitle(Text(t, "caption", "Enter Blood Pressure"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    m_Systolic = MakeEdit(this, IDC_SYSTOLIC);
    m_Diastolic = MakeEdit(this, IDC_DIASTOLIC);
    // Number-style edits: digits only.
    for (QLineEdit* edit : {m_Systolic, m_Diastolic}) {
        // The validator admits digits only, and at most six of them; an empty field still passes
        // it, so Accept remains the check that refuses a non-number.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setMaxLength(6);
        edit->setFixedWidth(70);
        edit->setAlignment(Qt::AlignRight);
    }
    fields->addWidget(new QLabel(Text(t, "label_systolic", "Systolic"), this), 0, 0);
    fields->addWidget(m_Systolic, 0, 1);
    fields->addWidget(new QLabel(Text(t, "label_diastolic", "Diastolic"), this), 1, 0);
    fields->addWidget(m_Diastolic, 1, 1);
    layout->addLayout(fields);
    m_Ok = OkRow(this, layout, t);
}

BOOL CBloodPressure::OnInitDialog()
{
    // Runs on every DoModal, so the edits are refilled from the entry's last accepted values; a
    // fresh dialog shows 0 and 0, which IsAnythingTyped treats as untyped.
    m_Systolic->setText(QString::number(m_Entry.GetSystolic()));
    m_Diastolic->setText(QString::number(m_Entry.GetDiastolic()));
    setWindowTitle(FromStd(m_Entry.GetCaption()));
    m_Ok->setDefault(true);
    m_Systolic->setFocus();
    m_Systolic->selectAll();
    // DoModal ignores this value; focus has already been set here.
    return FALSE;
}

void CBloodPressure::OnOK()
{
    const auto refused = m_Entry.Accept(m_Systolic->text().toStdString(), m_Diastolic->text().toStdString());
    if (refused) {
        if (m_MessageBox)
            m_MessageBox(refused->message, MB_OK | MB_ICONEXCLAMATION);
        // Refusal field 0 is systolic; any other value selects diastolic.
        QLineEdit* field = refused->field == 0 ? m_Systolic : m_Diastolic;
        field->setFocus();
        field->selectAll();
        return;
    }
    // The base accept is called by name, because accept() here would re-enter this OnOK through
    // the override.
    QDialog::accept();
}

TypedPressure CBloodPressure::GetTyped() const
{
    // Read straight from the edits, so it gives the text even when OnOK refused it or the dialog
    // was cancelled.
    return {m_Systolic->text().toStdString(), m_Diastolic->text().toStdString()};
}

int CBloodPressure::DoModal()
{
    // Nothing else calls OnInitDialog, so the setters such as SetStageName must be called before
    // DoModal for the caption and values to show.
    OnInitDialog();
    return DialogResult(exec());
}

// ---- Basal pressures ---------------------------------------------------------------------------

CBloodPresureBasal::CBloodPresureBasal(const BasalDocumentValues& document, QWidget* parent)
    : QDialog(parent), m_Document(document), m_MessageBox(DefaultMessageBox())
{
    const UINT t = IDD_BASAL_PRESSURE;
    setWindowTitle(Text(t, "caption", "Ingrese las presiones arteriales basales"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    // Edit i matches BasalValues index i: positions lying, seated, standing, with systolic before
    // diastolic in each.
    constexpr int kIds[6] = {IDC_LYING_SYSTOLIC,  IDC_LYING_DIASTOLIC,    IDC_SEATED_SYSTOLIC,
                             IDC_SEATED_DIASTOLIC, IDC_STANDING_SYSTOLIC, IDC_STANDING_DIASTOLIC};
    constexpr const char* kPositions[3][2] = {
        {"label_lying", "Acostado:"}, {"label_seated", "Sentado:"}, {"label_standing", "Parado:"}};
    for (int row = 0; row < 3; ++row) {
        fields->addWidget(new QLabel(Text(t, kPositions[row][0], kPositions[row][1]), this), row, 0);
        fields->addWidget(new QLabel(Text(t, "label_systolic", "Sistólica"), this), row, 1, Qt::AlignRight);
        fields->addWidget(new QLabel(Text(t, "label_diastolic", "Diastólica"), this), row, 3, Qt::AlignRight);
        // Grid columns: 0 position label, 1 systolic label, 2 systolic edit, 3 diastolic label, 4
        // diastolic edit; pair 0 lands in column 2 and pair 1 in column 4.
        for (int pair = 0; pair < 2; ++pair) {
            const std::size_t i = std::size_t(2 * row + pair);
            m_Edits[i] = MakeEdit(this, kIds[i]);
            m_Edits[i]->setFixedWidth(60);
            m_Edits[i]->setAlignment(Qt::AlignRight);
            fields->addWidget(m_Edits[i], row, 2 + 2 * pair);
        }
    }
    fields->setColumnMinimumWidth(0, 80);
    layout->addLayout(fields);
    m_Ok = OkRow(this, layout, t);
}

BOOL CBloodPresureBasal::OnInitDialog()
{
    // Open runs on every DoModal, so when the document's flag is set its values replace any
    // accepted in an earlier run.
    m_Entry.Open(m_Document);
    for (int i = 0; i < 6; ++i) {
        m_Edits[std::size_t(i)]->setText(FromStd(m_Entry.GetFieldText(i)));
        // i / 2 maps fields 0-1 to lying, 2-3 to seated and 4-5 to standing.
        m_Edits[std::size_t(i)]->setEnabled(m_Entry.IsPairEnabled(static_cast<BasalPosition>(i / 2)));
    }
    setWindowTitle(FromStd(m_Entry.GetCaption()));
    m_Ok->setDefault(true);
    // Focus goes to the first enabled edit, and Open keeps at least one pair enabled.
    for (QLineEdit* edit : m_Edits) {
        if (edit->isEnabled()) {
            edit->setFocus();
            edit->selectAll();
            break;
        }
    }
    return FALSE;
}

void CBloodPresureBasal::OnOK()
{
    // These edits have no validator, so any text reaches Accept; disabled edits are sent as well,
    // holding the numbers OnInitDialog wrote into them.
    std::array<std::string, 6> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_Edits[i]->text().toStdString();
    const auto refused = m_Entry.Accept(texts);
    if (refused) {
        if (m_MessageBox)
            m_MessageBox(refused->message, MB_OK | MB_ICONEXCLAMATION);
        // The refused field is a BasalValues index from 0 to 5, which is also the index into
        // m_Edits.
        QLineEdit* field = m_Edits[std::size_t(refused->field)];
        field->setFocus();
        field->selectAll();
        return;
    }
    QDialog::accept();
}

int CBloodPresureBasal::DoModal()
{
    OnInitDialog();
    return DialogResult(exec());
}
