#pragma once
// The protocol choice of Start Test (CSelectErgoProtocol, template 220): the user picks the
// exercise protocol to run and the fraction of the age-predicted maximal heart rate the test
// aims at. The main frame adds its protocols' names in list order and then "Protocolo Rampa";
// after IDOK it runs the protocol of the chosen name (a new ramp protocol for "Protocolo
// Rampa") and gives the fraction to CMervaneDoc::SetTargetHrFraction.

#include "zave/wintypes.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;

namespace zave::exercise::ui {

// The choice's rules.
class ProtocolChoice {
public:
    static constexpr float kDefaultFraction = 0.85f;
    // The percentages offered, in their list order.
    static constexpr int kPercentages[6] = {70, 75, 80, 85, 90, 95};
    static constexpr int kDefaultPercentageIndex = 3;  // "85"

    // A protocol offered under its name; `shown`, when given, is what the list shows for a name
    // that is a key (the ramp protocol's), so the choice still gives the key back.
    void AddProtocolName(std::string name, std::string shown = {});
    // The names in the sorted list's order (by what it shows, ignoring case; equal names in the
    // order added).
    std::vector<std::string> GetSortedNames() const;
    // What the list shows for a name.
    const std::string& GetShownName(const std::string& name) const;

    // OK with the list's selections (-1 for none): without both, the fraction goes back to
    // 0.85 and the dialog stays open (false); else the fraction is (index x 5 + 70) / 100 and
    // the name is taken.
    bool Accept(const std::string& chosenName, int nameIndex, int percentageIndex);

    const std::string& GetProtocolName() const { return chosen_; }
    float GetTargetHrFraction() const { return fraction_; }

private:
    std::vector<std::string> names_;
    std::vector<std::string> shown_;  // beside names_
    std::string chosen_;
    float fraction_ = kDefaultFraction;
};

}  // namespace zave::exercise::ui

class CSelectErgoProtocol : public QDialog {
public:
    explicit CSelectErgoProtocol(QWidget* parent = nullptr);

    // Call before DoModal.
    void AddProtocolName(const std::string& name, const std::string& shown = {})
    {
        m_Choice.AddProtocolName(name, shown);
    }
    // IDOK or IDCANCEL.
    int DoModal();
    // Fills the two lists: the names sorted, the first selected, and "85".
    BOOL OnInitDialog();
    void OnOK();

    std::string GetProtocolName() const { return m_Choice.GetProtocolName(); }
    float GetTargetHrFraction() const { return m_Choice.GetTargetHrFraction(); }

protected:
    void accept() override { OnOK(); }

private:
    zave::exercise::ui::ProtocolChoice m_Choice;
    QComboBox* m_NameList = nullptr;
    QComboBox* m_PercentageList = nullptr;
};
