/*
 * Builds the stimulation setup dialog: a checkbox that enables stimulation, a combo box listing
 * kChannels channels, and OK and Cancel buttons. m_Enabled and m_Channel set the initial state.
 * Only accepting copies the widgets back into m_Enabled, m_Channel and m_ChannelText. DoModal runs
 * the dialog, deletes it and returns 1 for OK and 2 otherwise.
 */
#include "zave/widgets/stim_dialog.h"

#include "zave/docview/wnd.h"
#include "zave/widgets/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::DlgText;

// Channels are zero-based in the fields and shown one-based: channel 3 reads "i4".
QString CStimDialog::ChannelText(int channel) { return QStringLiteral("i%1").arg(channel + 1); }

QDialog* CStimDialog::CreateDialogWindow()
{
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(kTemplate, "caption", "Stimulation Setup"));
    auto* layout = new QVBoxLayout(dialog);
    auto* enabled = new QCheckBox(DlgText(kTemplate, kEnabledCheck, "Stimulation Enabled"), dialog);
    SetControlId(enabled, kEnabledCheck);
    enabled->setChecked(m_Enabled != 0);
    layout->addWidget(enabled);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(DlgText(kTemplate, "label_channel", "Channel Select"), dialog));
    auto* combo = new QComboBox(dialog);
    SetControlId(combo, kChannelCombo);
    for (int i = 0; i < kChannels; ++i)
        combo->addItem(ChannelText(i));
    // An index outside the list leaves no item chosen.
    combo->setCurrentIndex(m_Channel >= 0 && m_Channel < kChannels ? m_Channel : -1);
    row->addWidget(combo, 1);
    layout->addLayout(row);
    // Ids 1 and 2 mark OK and Cancel so that their texts and FindControl lookups match the
    // template.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    buttons->button(QDialogButtonBox::Ok)->setText(DlgText(kTemplate, 1, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(DlgText(kTemplate, 2, "Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, enabled, combo] {
        // With no item chosen, m_Channel keeps its old value, while m_ChannelText takes the
        // combo's empty current text.
        if (combo->currentIndex() >= 0)
            m_Channel = combo->currentIndex();
        m_Enabled = enabled->isChecked() ? 1 : 0;
        m_ChannelText = combo->currentText().toStdString();
    });
    return dialog;
}

int CStimDialog::DoModal()
{
    // The dialog is owned here and deleted once exec returns, so the accepted handler has already
    // filled the fields.
    QDialog* dialog = CreateDialogWindow();
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 2;
    delete dialog;
    return result;
}
