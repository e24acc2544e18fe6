/*
 * Builds the program's small modal dialogs in code: a name prompt, a save-format chooser with a
 * seconds spinner, an operating-system chooser and a message box. Each CreateDialogWindow returns
 * a new QDialog whose connections copy the user's choices into the object's public fields. DoModal
 * hands that dialog to RunModal, which runs it, deletes it and maps Accepted to 1 and anything
 * else to 2, the ids of OK and Cancel. The save-format chooser also reads and writes its format
 * and seconds under the general settings key. A message box can be started from a worker thread,
 * one at a time, while its window runs on the main thread.
 */
#include "zave/widgets/small_dialogs.h"

#include "zave/core/settings.h"
#include "zave/docview/main_thread.h"
#include "zave/docview/wnd.h"
#include "zave/registry.h"
#include "zave/widgets/dialog_rules.h"
#include "zave/widgets/ui_text.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::DlgText;

namespace zave::widgets {

// OK and Cancel with their ids and the template's texts.
QDialogButtonBox* OkCancel(QDialog* dialog, UINT templateId, const char* ok, const char* cancel)
{
    // Ids 1 and 2 let FindControl and the template texts address these buttons as OK and Cancel;
    // the box's accepted and rejected signals drive accept and reject.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* okButton = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancelButton = buttons->button(QDialogButtonBox::Cancel);
    SetControlId(okButton, 1);
    SetControlId(cancelButton, 2);
    okButton->setText(DlgText(templateId, 1, ok));
    cancelButton->setText(DlgText(templateId, 2, cancel));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Every result other than Accepted, the close box included, becomes 2. The dialog is deleted here,
// so no caller may keep the pointer.
int RunModal(QDialog* dialog)
{
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 2;
    delete dialog;
    return result;
}

}  // namespace zave::widgets

using zave::widgets::OkCancel;
using zave::widgets::RunModal;

namespace {


// Both callers ignore the result; LoadPreferences replaces a field only when its read reports
// success.
LONG OpenGeneralKey(CRegKey& key) { return key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS); }

// Set while a message dialog started by RunInThread is running; until it clears, RunInThread
// refuses another.
std::atomic<bool> g_msgDialogRunning{false};

}  // namespace

// ---- Name prompt -----------------------------------------------------------------------------

QDialog* CNameDlg::CreateDialogWindow()
{
    const UINT t = kTemplate;
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(t, "caption", "Enter Protocol Name"));
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new QLineEdit(QString::fromStdString(m_Name), dialog);
    SetControlId(edit, kNameEdit);
    // The edit cuts text longer than 60 characters, so m_Name never exceeds 60, as the tests
    // check.
    edit->setMaxLength(60);
    edit->setMinimumWidth(260);
    layout->addWidget(edit);
    QDialogButtonBox* buttons = OkCancel(dialog, t);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    edit->setFocus();
    // Copied only on accept, so Cancel leaves m_Name as it was.
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, edit] { m_Name = edit->text().toStdString(); });
    return dialog;
}

int CNameDlg::DoModal() { return RunModal(CreateDialogWindow()); }

// ---- Save preference -------------------------------------------------------------------------

CSavePreference_Dlg::CSavePreference_Dlg(QWidget* parent) : parent_(parent) {}

void CSavePreference_Dlg::LoadPreferences()
{
    CRegKey key;
    OpenGeneralKey(key);
    DWORD value = 0;
    if (key.QueryDWORDValue("TimeResume", value) == ERROR_SUCCESS)
        m_Seconds = short(value & 0xFFFF);
    if (key.QueryDWORDValue("SaveFormat", value) == ERROR_SUCCESS)
        m_Mode = short(value);
}

void CSavePreference_Dlg::SavePreferences()
{
    CRegKey key;
    OpenGeneralKey(key);
    // The seconds are written only for the summary format; other formats leave the stored seconds
    // untouched, while SaveFormat is always written.
    if (m_Mode == kSummary)
        key.SetDWORDValue("TimeResume", DWORD(m_Seconds));
    key.SetDWORDValue("SaveFormat", DWORD(m_Mode));
}

void CSavePreference_Dlg::OnSpin(int delta)
{
    // SecondsAfterSpin keeps the result between m_Minimum and m_Maximum. A negative delta raises
    // the seconds (30 to 31) and a positive one lowers them. Any spin also selects the summary
    // format.
    m_Seconds = short(zave::widgets::SecondsAfterSpin(m_Seconds, delta, int(m_Minimum), int(m_Maximum)));
    m_SecondsText = QString::number(m_Seconds);
    m_Mode = kSummary;
}

QDialog* CSavePreference_Dlg::CreateDialogWindow()
{
    const UINT t = kTemplate;
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(t, "caption", "ZAVE"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(DlgText(t, "label_title", "Selecciones el formato de grabación"), dialog));
    auto* group = new QGroupBox(dialog);
    auto* groupLayout = new QVBoxLayout(group);
    auto radio = [&](int id, const char* text) {
        auto* button = new QRadioButton(DlgText(t, id, text), group);
        SetControlId(button, id);
        groupLayout->addWidget(button);
        return button;
    };
    QRadioButton* standard = radio(401, "Standar  (10 seg. por etapa)");
    QRadioButton* summary = radio(403, "Resumido");
    auto* secondsRow = new QHBoxLayout;
    secondsRow->addSpacing(24);
    auto* secondsLabel = new QLabel(group);
    SetControlId(secondsLabel, 405);
    secondsLabel->setMinimumWidth(30);
    secondsLabel->setFrameShape(QFrame::Panel);
    secondsLabel->setFrameShadow(QFrame::Sunken);
    auto* spin = new QWidget(group);
    SetControlId(spin, 404);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    auto* up = new QToolButton(spin);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QStringLiteral("up"));
    auto* down = new QToolButton(spin);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("down"));
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto* perStage = new QLabel(DlgText(t, 406, "seg. por etapa"), group);
    SetControlId(perStage, 406);
    secondsRow->addWidget(secondsLabel);
    secondsRow->addWidget(spin);
    secondsRow->addWidget(perStage);
    secondsRow->addStretch();
    groupLayout->addLayout(secondsRow);
    QRadioButton* complete = radio(402, "Completo");
    layout->addWidget(group);
    layout->addWidget(OkCancel(dialog, t, "Aceptar", "Cancelar"));

    // Initial state: the mode's button checked; a study already stored is offered nothing fuller.
    // The buttons and arrows only choose: Cancel (or the close box) leaves the format and the
    // seconds as they were when the dialog opened.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this, mode = m_Mode, seconds = m_Seconds] {
        m_Mode = mode;
        m_Seconds = seconds;
        m_SecondsText = QString::number(seconds);
    });
    m_SecondsText = QString::number(m_Seconds);
    if (m_Mode == kComplete) {
        complete->setChecked(true);
    } else if (m_Mode == kStandard) {
        standard->setChecked(true);
        // A restricted standard study disables every other format and the seconds controls,
        // leaving only the standard button.
        if (m_Restricted)
            for (QWidget* w : std::initializer_list<QWidget*>{complete, summary, spin, secondsLabel, perStage})
                w->setEnabled(false);
    } else if (m_Mode == kSummary) {
        summary->setChecked(true);
        // A restricted summary study cannot move to the complete format. Its seconds' maximum
        // becomes the stored value, so the up arrow cannot raise it; unrestricted, the maximum is
        // 60. The other modes leave m_Maximum as it was.
        if (m_Restricted)
            complete->setEnabled(false);
        m_Maximum = m_Restricted ? m_Seconds : 60;
    }
    secondsLabel->setText(m_SecondsText);

    QObject::connect(complete, &QRadioButton::clicked, dialog, [this] { m_Mode = kComplete; });
    QObject::connect(standard, &QRadioButton::clicked, dialog, [this] { m_Mode = kStandard; });
    QObject::connect(summary, &QRadioButton::clicked, dialog, [this] { m_Mode = kSummary; });
    // Checking the summary button by code emits no clicked signal; the mode itself is set by
    // OnSpin.
    auto spun = [this, secondsLabel, summary](int delta) {
        OnSpin(delta);
        secondsLabel->setText(m_SecondsText);
        summary->setChecked(true);
    };
    // The up arrow passes -1 and the down arrow +1, which is how SecondsAfterSpin tells raising
    // from lowering.
    QObject::connect(up, &QToolButton::clicked, dialog, [spun] { spun(-1); });
    QObject::connect(down, &QToolButton::clicked, dialog, [spun] { spun(1); });
    return dialog;
}

int CSavePreference_Dlg::DoModal() { return RunModal(CreateDialogWindow()); }

// ---- Operating system ------------------------------------------------------------------------

QDialog* COperativeSystem::CreateDialogWindow()
{
    const UINT t = kTemplate;
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(t, "caption", "Operative System Config"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(DlgText(t, "label_select", "Select operative system :"), dialog));
    auto* row = new QHBoxLayout;
    // Each button stores its choice, 1 or 2, and accepts at once, so DoModal returns 1 for either
    // button.
    for (auto [id, text, choice] : {std::tuple{kXpButton, "XP", 1}, std::tuple{kVistaButton, "VISTA", 2}}) {
        auto* button = new QPushButton(DlgText(t, id, text), dialog);
        SetControlId(button, id);
        QObject::connect(button, &QPushButton::clicked, dialog, [this, dialog, choice] {
            m_Choice = choice;
            dialog->accept();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    // Cancel and the close box both leave the choice at 0.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { m_Choice = 0; });
    return dialog;
}

int COperativeSystem::DoModal() { return RunModal(CreateDialogWindow()); }

// ---- Message dialog --------------------------------------------------------------------------

CMsgDialog::CMsgDialog(const std::string& caption, const std::string& text, QWidget* parent, int okEnabled)
    : m_Caption(caption), m_Text(text), m_OkEnabled(okEnabled), parent_(parent)
{
}

QDialog* CMsgDialog::CreateDialogWindow()
{
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(QString::fromStdString(m_Caption));
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(QString::fromStdString(m_Text), dialog);
    SetControlId(text, kTextLabel);
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    layout->addWidget(text);
    auto* ok = new QPushButton(DlgText(kTemplate, 1, "OK"), dialog);
    SetControlId(ok, 1);
    ok->setEnabled(m_OkEnabled != 0);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    return dialog;
}

int CMsgDialog::DoModal()
{
    // The dialog is built and run on the main thread, so a call from a worker blocks until the
    // user closes it.
    return zave::docview::RunOnMainThread([this] { return RunModal(CreateDialogWindow()); });
}

bool CMsgDialog::IsRunningInThread() { return g_msgDialogRunning.load(); }

std::thread CMsgDialog::RunInThread(CMsgDialog* dialog)
{
    bool expected = false;
    // compare_exchange_strong sets the flag only if it was clear, so only one message thread runs
    // at a time. A null dialog, or one already running, yields an empty thread that is not
    // joinable.
    if (!dialog || !g_msgDialogRunning.compare_exchange_strong(expected, true))
        return {};
    // The caller must join or detach the returned thread. The dialog object must outlive the
    // thread, which clears the flag once DoModal returns.
    return std::thread([dialog] {
        dialog->DoModal();
        g_msgDialogRunning = false;
    });
}
