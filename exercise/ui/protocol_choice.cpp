/*
 * Holds the protocol names offered for choice, each with an optional display name, and turns the
 * chosen list positions into a protocol name and a rate fraction. When shown, CSelectErgoProtocol
 * fills its name list from GetSortedNames and its percentage list from kPercentages. On OK it
 * hands both positions to Accept and closes only when Accept approves them.
 */
#include "zave/exercise/ui/protocol_choice.h"

#include "dialog_widgets.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ui/ui_ids.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace zave::exercise::ui {

void ProtocolChoice::AddProtocolName(std::string name, std::string shown)
{
    // shown is tested before name is moved, so an empty display name falls back to a copy of name.
    // Both vectors grow together and share indices.
    shown_.push_back(shown.empty() ? name : std::move(shown));
    names_.push_back(std::move(name));
}

const std::string& ProtocolChoice::GetShownName(const std::string& name) const
{
    // The first entry with that name wins. An unknown name returns the argument itself, so the
    // result must not outlive it.
    const auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? name : shown_[static_cast<std::size_t>(found - names_.begin())];
}

std::vector<std::string> ProtocolChoice::GetSortedNames() const
{
    std::vector<std::string> sorted = names_;
    // Orders by display name without regard to case, and stable so equal display names keep the
    // order they were added: "beta" then "Alpha" sorts as "Alpha", "beta".
    std::stable_sort(sorted.begin(), sorted.end(), [this](const std::string& p, const std::string& q) {
        const std::string& a = GetShownName(p);
        const std::string& b = GetShownName(q);
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    return sorted;
}

bool ProtocolChoice::Accept(const std::string& chosenName, int nameIndex, int percentageIndex)
{
    // The chosen name is kept even when the indices are rejected.
    chosen_ = chosenName;
    constexpr int kCount = static_cast<int>(std::size(kPercentages));
    // A combo box reports -1 when nothing is selected; the percentage index must also fall inside
    // kPercentages.
    if (nameIndex < 0 || percentageIndex < 0 || percentageIndex >= kCount) {
        fraction_ = kDefaultFraction;
        return false;
    }
    // Each percentage step is five points above 70: index 0 gives 0.70, and index 3 gives 0.85.
    fraction_ = static_cast<float>(percentageIndex * 5 + 70) / 100.0f;
    return true;
}

}  // namespace zave::exercise::ui

using namespace zave::exercise::ui;

CSelectErgoProtocol::CSelectErgoProtocol(QWidget* parent) : QDialog(parent)
{
    const UINT t = IDD_SELECT_PROTOCOL;
    setWindowTitle(Text(t, "caption", "Select stress test protocol"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    m_NameList = new QComboBox(this);
    zave::docview::SetControlId(m_NameList, IDC_PROTOCOL_NAMES);
    m_NameList->setMinimumWidth(200);
    m_PercentageList = new QComboBox(this);
    zave::docview::SetControlId(m_PercentageList, IDC_PERCENTAGES);
    // Items follow kPercentages in order, so a combo index is also an index into it for Accept.
    for (int percentage : ProtocolChoice::kPercentages)
        m_PercentageList->addItem(QString::number(percentage));
    fields->addWidget(new QLabel(Text(t, "label_protocol", "Protocol"), this), 0, 0);
    fields->addWidget(m_NameList, 0, 1);
    fields->addWidget(new QLabel(Text(t, "label_percentage", "Sub Max Rate Percentage"), this), 1, 0);
    fields->addWidget(m_PercentageList, 1, 1);
    layout->addLayout(fields);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = MakeButton(this, t, IDC_OK, "OK");
    QPushButton* cancel = MakeButton(this, t, IDC_CANCEL, "Cancel");
    ok->setDefault(true);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectErgoProtocol::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSelectErgoProtocol::reject);
    layout->addWidget(buttons);
}

BOOL CSelectErgoProtocol::OnInitDialog()
{
    m_NameList->clear();
    for (const std::string& name : m_Choice.GetSortedNames())
        m_NameList->addItem(FromStd(m_Choice.GetShownName(name)), FromStd(name));
    m_NameList->setCurrentIndex(m_NameList->count() > 0 ? 0 : -1);
    m_PercentageList->setCurrentIndex(ProtocolChoice::kDefaultPercentageIndex);
    return TRUE;
}

void CSelectErgoProtocol::OnOK()
{
    // When Accept rejects the positions, accept is not called and the dialog stays open.
    if (m_Choice.Accept(m_NameList->currentData().toString().toStdString(), m_NameList->currentIndex(),
                        m_PercentageList->currentIndex()))
        QDialog::accept();
}

int CSelectErgoProtocol::DoModal()
{
    // Refills both lists from m_Choice before the event loop starts.
    OnInitDialog();
    return DialogResult(exec());
}
