#pragma once
// The serial port of the treadmills that are driven on a configured port (Digistress and
// India, and Bonte before its search): a list of the ports this machine has, the stored one
// selected. The rules live in SerialPortChoice; CTreadDigistres_SetPortName shows them.

#include "zave/wintypes.h"
#include "zave/serial_port.h"

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace zave::exercise::ui {

class SerialPortChoice {
public:
    // Lists the machine's ports and selects the stored one (SerialPortNumber); a stored port
    // that is not among them is listed as absent, so the current choice always shows.
    void Load(const zave::serial::SerialDeviceRoots& roots = {});
    const std::vector<zave::serial::SerialPortEntry>& Entries() const { return entries_; }
    // The row chosen; -1 for none.
    int GetSelection() const { return selection_; }
    void SetSelection(int row);
    // "COM2    /dev/pts/4"; a device without a name yet shows only its path; an absent one is
    // followed by the given note.
    std::string RowText(int row, const std::string& absentNote) const;
    // The chosen port becomes SerialPortNumber (its number less 1); a device without a name
    // gets one in the port map first. False when nothing was chosen or nothing could be
    // written.
    bool Save();

private:
    zave::serial::SerialDeviceRoots roots_;
    std::vector<zave::serial::SerialPortEntry> entries_;
    int selection_ = -1;
};

}  // namespace zave::exercise::ui

// The port dialog (template 321). OK takes the row chosen in the list; Cancel keeps the
// stored one. SavePortNumber writes the choice, whichever button closed the dialog.
class CTreadDigistres_SetPortName {
public:
    static constexpr UINT kTemplate = 321;
    static constexpr int kPortList = 1400;
    static constexpr UINT kAbsentText = 3301;  // "(not connected)"

    explicit CTreadDigistres_SetPortName(QWidget* parent = nullptr,
                                         const zave::serial::SerialDeviceRoots& roots = {});
    int DoModal();
    void SavePortNumber() { m_Choice.Save(); }
    zave::exercise::ui::SerialPortChoice& GetChoice() { return m_Choice; }
    // Tests: called with the dialog once it is shown.
    void SetOnShown(std::function<void(QDialog&)> onShown) { onShown_ = std::move(onShown); }

private:
    zave::exercise::ui::SerialPortChoice m_Choice;
    QWidget* parent_;
    std::function<void(QDialog&)> onShown_;
};
