#pragma once
// The two blood-pressure dialogs. The test-control bar makes them on the heap, runs them
// modally and deletes them:
// - CBloodPressure (template 221): one reading, the stage's name in the caption; at every stage
//   change and at End Test.
// - CBloodPresureBasal (template 346): the basal pressures, when a study begins and at Start
//   Test; the study document's basal values and preferences come in through the constructor.
// Neither has a Cancel button: Esc or the close box ends it with IDCANCEL and the caller records
// nothing. A field that is not a whole number keeps the dialog open with "Please enter an
// integer.".

#include "zave/wintypes.h"
#include "zave/exercise/ui/blood_pressure.h"
#include "zave/exercise/ui/ui_support.h"

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;
class QPushButton;

class CBloodPressure : public QDialog {
public:
    explicit CBloodPressure(QWidget* parent = nullptr);

    // Call before DoModal.
    void SetStageName(const std::string& name) { m_Entry.SetStageName(name); }
    void SetMessageBox(zave::exercise::ui::MessageBoxFn messageBox) { m_MessageBox = std::move(messageBox); }

    int DoModal();
    // The edits show the values, the caption names the stage, OK is the default button.
    BOOL OnInitDialog();
    void OnOK();

    int GetSystolic() const { return m_Entry.GetSystolic(); }
    int GetDiastolic() const { return m_Entry.GetDiastolic(); }
    // The two fields as they stand now.
    zave::exercise::ui::TypedPressure GetTyped() const;

protected:
    void accept() override { OnOK(); }

private:
    zave::exercise::ui::BloodPressureEntry m_Entry;
    zave::exercise::ui::MessageBoxFn m_MessageBox;
    QLineEdit* m_Systolic = nullptr;
    QLineEdit* m_Diastolic = nullptr;
    QPushButton* m_Ok = nullptr;
};

class CBloodPresureBasal : public QDialog {
public:
    explicit CBloodPresureBasal(const zave::exercise::ui::BasalDocumentValues& document = {},
                                QWidget* parent = nullptr);

    // The text the caption names (the test-control bar passes string 2093, "Basal").
    void SetTitle(const std::string& title) { m_Entry.SetTitle(title); }
    void SetMessageBox(zave::exercise::ui::MessageBoxFn messageBox) { m_MessageBox = std::move(messageBox); }

    int DoModal();
    // The document's values when its flag is set; the pairs enabled by the basal preferences.
    BOOL OnInitDialog();
    void OnOK();

    int GetLyingSystolic() const { return m_Entry.GetLyingSystolic(); }
    int GetLyingDiastolic() const { return m_Entry.GetLyingDiastolic(); }
    int GetSeatedSystolic() const { return m_Entry.GetSeatedSystolic(); }
    int GetSeatedDiastolic() const { return m_Entry.GetSeatedDiastolic(); }
    int GetStandingSystolic() const { return m_Entry.GetStandingSystolic(); }
    int GetStandingDiastolic() const { return m_Entry.GetStandingDiastolic(); }
    const zave::exercise::ui::BasalValues& GetValues() const { return m_Entry.GetValues(); }

protected:
    void accept() override { OnOK(); }

private:
    zave::exercise::ui::BasalPressureEntry m_Entry;
    zave::exercise::ui::BasalDocumentValues m_Document;
    zave::exercise::ui::MessageBoxFn m_MessageBox;
    std::array<QLineEdit*, 6> m_Edits{};
    QPushButton* m_Ok = nullptr;
};
