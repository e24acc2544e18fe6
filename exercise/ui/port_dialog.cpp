/*
 * Lets the user pick a device's serial port. SerialPortChoice holds the ports found under the
 * given device roots and which one is selected, and saves the choice as a zero-based port index in
 * the settings. Load must run first: it lists the ports and selects the stored one, adding it as
 * an absent row when it is no longer found. CTreadDigistres_SetPortName loads the choice when it
 * is built and makes a new list dialog at each DoModal, with one row per entry in the same order.
 * On OK it copies the list's row back as the selection; DoModal itself does not save.
 */
#include "zave/exercise/ui/port_dialog.h"

#include "dialog_widgets.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/document_device_control.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/resources.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zave::exercise::ui {

void SerialPortChoice::Load(const zave::serial::SerialDeviceRoots& roots)
{
    roots_ = roots;
    entries_ = zave::serial::ListSerialPorts(roots);
    selection_ = -1;
    // The stored index is zero-based, so 2 means COM3; a negative value leaves nothing selected.
    const int stored = ReadSerialPortIndex();
    if (stored < 0)
        return;
    const int number = stored + 1;
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [number](const zave::serial::SerialPortEntry& e) { return e.comNumber == number; });
    if (found == entries_.end()) {
        // Named ports come first, in number order; the stored one takes its place among them.
        zave::serial::SerialPortEntry absent{number, zave::serial::DevicePathForPort("COM" + std::to_string(number)),
                                             false};
        // Example: for entries COM1, COM4 and an unnumbered device with COM3 stored, the first
        // entry that is unnumbered or above 3 is COM4, so COM3 is inserted at row 1 and selected.
        found = std::find_if(entries_.begin(), entries_.end(), [number](const zave::serial::SerialPortEntry& e) {
            return e.comNumber == 0 || e.comNumber > number;
        });
        found = entries_.insert(found, absent);
    }
    selection_ = int(found - entries_.begin());
}

void SerialPortChoice::SetSelection(int row)
{
    // Any row out of range, including -1, clears the selection.
    selection_ = row >= 0 && row < int(entries_.size()) ? row : -1;
}

std::string SerialPortChoice::RowText(int row, const std::string& absentNote) const
{
    if (row < 0 || row >= int(entries_.size()))
        return {};
    const zave::serial::SerialPortEntry& entry = entries_[std::size_t(row)];
    // A numbered port shows its COM name before the device path; an unnumbered one shows only the
    // path.
    std::string text = entry.comNumber > 0 ? "COM" + std::to_string(entry.comNumber) + "    " + entry.device
                                           : entry.device;
    if (!entry.present)
        text += "  " + absentNote;
    return text;
}

bool SerialPortChoice::Save()
{
    if (selection_ < 0)
        return false;
    zave::serial::SerialPortEntry& entry = entries_[std::size_t(selection_)];
    // An entry without a number gets one from its device path, and that number stays in the entry.
    // Save returns false when nothing is selected, when no number is found or when writing the
    // index fails.
    if (entry.comNumber == 0)
        entry.comNumber = zave::serial::ComNumberForDevice(entry.device, roots_);
    return entry.comNumber > 0 && SaveSerialPortIndex(entry.comNumber - 1);
}

}  // namespace zave::exercise::ui

using namespace zave::exercise::ui;

CTreadDigistres_SetPortName::CTreadDigistres_SetPortName(QWidget* parent,
                                                         const zave::serial::SerialDeviceRoots& roots)
    : parent_(parent)
{
    m_Choice.Load(roots);
}

int CTreadDigistres_SetPortName::DoModal()
{
    const UINT t = kTemplate;
    QDialog dialog(parent_);
    dialog.setWindowTitle(Text(t, "caption", "Serial Port"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(Text(t, "label_port", "Select the serial port number"), &dialog));
    auto* list = new QListWidget(&dialog);
    zave::docview::SetControlId(list, kPortList);
    const std::string absent = zave::resources::LoadString(kAbsentText).value_or("(not connected)");
    for (int row = 0; row < int(m_Choice.Entries().size()); ++row)
        list->addItem(FromStd(m_Choice.RowText(row, absent)));
    list->setCurrentRow(m_Choice.GetSelection());
    list->setMinimumWidth(std::max(300, list->sizeHintForColumn(0) + 40));
    // The list is sized for four to ten rows, each at least 18 pixels high.
    list->setMinimumHeight(std::clamp(list->count(), 4, 10) * std::max(list->sizeHintForRow(0), 18) + 8);
    layout->addWidget(list);

    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = MakeButton(&dialog, t, IDC_OK, "OK");
    ok->setDefault(true);
    QPushButton* cancel = MakeButton(&dialog, t, IDC_CANCEL, "Cancel");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);

    if (onShown_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { onShown_(dialog); });
    const int result = DialogResult(dialog.exec());
    if (result == IDOK) {
        // The row the list shows chosen, however it was chosen: a click or a key makes it the
        // current row too, an assistive tool only selects it.
        const QList<QListWidgetItem*> chosen = list->selectedItems();
        m_Choice.SetSelection(chosen.isEmpty() ? list->currentRow() : list->row(chosen.front()));
    }
    return result;
}
