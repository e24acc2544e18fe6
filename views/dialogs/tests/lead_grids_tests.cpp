// The lead-list grids: the monitoring screen's lead list (Apply and Save), the voltage
// caliper's lead selection, and Protocol Setup.

#include "zave/views/channels_grid.h"
#include "zave/views/protocols_list.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/testing/document/document_fixture.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/testing/document/recording_host.h"
#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using document_test::DocumentFixture;
using document_test::RecordingHost;
using document_test::TestDocument;
using zave::docview::FindControl;
using zave::scan::LeadGridRow;

// A TestDocument wired to a RecordingHost, so tests can read what the host records and set what it
// answers, such as caliperLead.
class HostedDocument : public TestDocument {
public:
    HostedDocument() { SetHost(&host); }
    // The host is detached in the destructor body, before the host member itself is destroyed.
    ~HostedDocument() override { SetHost(nullptr); }
    RecordingHost host;
};

class LeadGrids : public DocumentFixture {
protected:
    // The fixture's document owns the study; study is a non-owning pointer to the same object.
    HostedDocument& Study()
    {
        auto made = std::make_unique<HostedDocument>();
        study = made.get();
        document = std::move(made);
        EXPECT_TRUE(study->OnNewDocument());
        return *study;
    }
    // Runs `drive` on the next modal dialog once it shows.
    void WhenModal(std::function<void(QWidget*)> drive)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, drive] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                drive(modal);
            }
        });
        timer->start(10);
    }
    // Writes a screenshot under ZAVE_TEST_OUTPUT_DIR; nothing checks its content.
    void Saved(QWidget& widget, const char* name)
    {
        widget.grab().save(QString::fromStdString(std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }
    HostedDocument* study = nullptr;
};

// The input column of each row, so a whole lead list is compared at once.
std::vector<std::string> Inputs(const std::vector<LeadGridRow>& rows)
{
    std::vector<std::string> inputs;
    for (const LeadGridRow& row : rows)
        inputs.push_back(row.input);
    return inputs;
}

TEST_F(LeadGrids, RowsShowTheChannelsOfTheProtocolsKindAndOfferItsLeads)
{
    HostedDocument& doc = Study();
    const int twelve = doc.FindChannelProtocolIndex("12 Leads");
    const int xyz = doc.FindChannelProtocolIndex("X Y Z");
    ASSERT_GE(twelve, 0);
    ASSERT_GE(xyz, 0);
    doc.ApplyChannelProtocol(twelve);
    // With "12 Leads" applied, the rows follow its twelve channels in order.
    std::vector<LeadGridRow> rows = ChannelsGridRules::Rows(*doc.GetMonitoringProtocol());
    EXPECT_EQ(Inputs(rows), (std::vector<std::string>{"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2", "V3", "V4",
                                                       "V5", "V6"}));
    EXPECT_EQ(rows[0].inputOptions.size(), 12u) << "limb and precordial leads";
    EXPECT_EQ(rows[0].gain, "1.0");

    // An orthogonal protocol offers the limb leads and X, Y, Z only.
    doc.ApplyChannelProtocol(xyz);
    rows = ChannelsGridRules::Rows(*doc.GetMonitoringProtocol());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].inputOptions,
              (std::vector<std::string>{"D1", "D2", "D3", "aVr", "aVl", "aVf", "X", "Y", "Z"}));
    EXPECT_EQ(zave::scan::GainOptions().size(), 33u);
    EXPECT_EQ(zave::scan::GainOptions().back(), "16.0");
}

TEST_F(LeadGrids, ApplyTellsWhetherALeadChangedAndTheChannelDrawsTheLeadItIsNamedAfter)
{
    HostedDocument& doc = Study();
    doc.ApplyChannelProtocol(doc.FindChannelProtocolIndex("12 Leads"));
    CGlobalProtocol& monitoring = *doc.GetMonitoringProtocol();
    std::vector<LeadGridRow> rows = ChannelsGridRules::Rows(monitoring);
    rows[1].label = "II";
    rows[1].gain = "2.5";
    rows[1].color = CProtocol::ColorFromIndex(3);
    rows[1].clipped = FALSE;
    // Only an input change counts: label, gain, colour and clip are written, yet Apply returns
    // false.
    EXPECT_FALSE(ChannelsGridRules::Apply(monitoring, rows)) << "labels, gains and colours are no lead change";
    const CChannelDescriptor* second = monitoring.GetChannelDescriptor(rows[1].descriptor);
    EXPECT_EQ(second->GetLabel(), "II");
    EXPECT_FLOAT_EQ(second->GetGain(), 2.5f);
    EXPECT_EQ(second->GetColorIndex(), 3);
    EXPECT_FALSE(second->IsClipped());

    // The input index is the lead's position in the lead list, D1 being 0, so V5 is 10.
    rows[0].input = "V5";
    EXPECT_TRUE(ChannelsGridRules::Apply(monitoring, rows));
    EXPECT_EQ(monitoring.GetChannelDescriptor(0)->GetInput(), "V5");
    EXPECT_EQ(monitoring.GetChannelDescriptor(0)->GetInputIndex(), 10);
}

TEST_F(LeadGrids, SaveOverwritesAChosenProtocolAndAddsANewOneUpTo26)
{
    HostedDocument& doc = Study();
    CGlobalProtocol& monitoring = *doc.GetMonitoringProtocol();
    std::vector<LeadGridRow> rows = ChannelsGridRules::Rows(monitoring);
    rows[0].input = "V2";
    rows[0].label = "Second precordial";
    const int before = doc.GetChannelProtocolCount();
    using Result = ChannelsGridRules::SaveResult;
    // An empty name gives NoName and a count of 26 gives TooMany; neither adds a protocol, as the
    // next check shows.
    EXPECT_EQ(ChannelsGridRules::Save(monitoring, "", false, before, rows), Result::NoName);
    EXPECT_EQ(ChannelsGridRules::Save(monitoring, "Mine", false, 26, rows), Result::TooMany);
    EXPECT_EQ(doc.GetChannelProtocolCount(), before);
    ASSERT_EQ(ChannelsGridRules::Save(monitoring, "Mine", false, before, rows), Result::Added);
    const CProtocol* mine = doc.FindChannelProtocol("Mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetChannelDescriptors().size(), rows.size());
    EXPECT_EQ(mine->GetChannelDescriptor(0)->GetInput(), "V2");
    // V2 is position 7 of the twelve-lead list.
    EXPECT_EQ(mine->GetChannelDescriptor(0)->GetInputIndex(), 7);
    EXPECT_EQ(mine->GetChannelDescriptor(0)->GetProtocolId(), 0) << "the kind of a precordial lead";

    // Chosen from the list, the name is overwritten even with 26 listed.
    rows[0].label = "Changed";
    // With the chosen flag the existing protocol is overwritten despite a count of 26, and the
    // count stays at before + 1.
    EXPECT_EQ(ChannelsGridRules::Save(monitoring, "Mine", true, 26, rows), Result::Overwritten);
    EXPECT_EQ(doc.FindChannelProtocol("Mine")->GetChannelDescriptor(0)->GetLabel(), "Changed");
    EXPECT_EQ(doc.GetChannelProtocolCount(), before + 1);

    // The file keeps it: a document made afresh reads it back.
    HostedDocument reread;
    EXPECT_TRUE(reread.OnNewDocument());
    ASSERT_NE(reread.FindChannelProtocol("Mine"), nullptr);
    EXPECT_EQ(reread.FindChannelProtocol("Mine")->GetChannelDescriptor(0)->GetLabel(), "Changed");
}

TEST_F(LeadGrids, TheGridDialogShowsItsSaveGroupWithTheFirstEditAndApplies)
{
    HostedDocument& doc = Study();
    doc.ApplyChannelProtocol(doc.FindChannelProtocolIndex("12 Leads"));
    CChannelsGridDialog dialog;
    dialog.SetGlobalProtocol(doc.GetMonitoringProtocol());
    dialog.SetDocument(&doc);
    dialog.OnInitDialog();
    dialog.show();
    QApplication::processEvents();
    CGridCtrl* grid = dialog.GetGrid();
    // One header row plus twelve lead rows.
    EXPECT_EQ(grid->GetRowCount(), 13);
    EXPECT_EQ(grid->GetItemText(0, 1), "Lead");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Monitoring Screen Lead List"));
    EXPECT_FALSE(dialog.IsExpanded());
    auto* save = FindControl<QPushButton>(&dialog, CChannelsGridDialog::kSaveButton);
    EXPECT_FALSE(save->isEnabled());
    Saved(dialog, "channels_grid");

    // A changed cell enables the save controls and brings them into view.
    GridItem notify;
    // The lead cell asks to be told of changes, which is how an ended edit reaches the dialog.
    grid->GetCellItem(&notify, 2, 1, GVIF_NOTIFY);
    EXPECT_EQ(notify.notifyOnChange, 1);
    // Row 2 is the second data row, which the check after OK shows to be descriptor 1.
    grid->OnEndEditCell(2, 1, "V4");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(dialog.IsExpanded());
    QApplication::processEvents();
    Saved(dialog, "channels_grid_changed");

    // OK applies the rows; a changed lead sets IsInputChanged.
    FindControl<QPushButton>(&dialog, IDOK)->click();
    EXPECT_TRUE(dialog.IsInputChanged());
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetChannelDescriptor(1)->GetInput(), "V4");
}

TEST_F(LeadGrids, TheVoltageCalipersLeadIsAskedWhenItsToolIsChosen)
{
    HostedDocument& doc = Study();
    CSelectChannel dialog(*doc.GetMonitoringProtocol());
    auto* combo = FindControl<QComboBox>(&dialog, CSelectChannel::kLeadCombo);
    ASSERT_EQ(combo->count(), CGlobalProtocol::kLeadCount);
    EXPECT_EQ(combo->currentText(), QStringLiteral("D1"));
    // Index 8 of the lead list, counting D1 as 0, is V3.
    combo->setCurrentIndex(8);
    dialog.accept();
    EXPECT_EQ(dialog.GetLead(), "V3");

    // The host answers the lead question with caliperLead when the tool is chosen.
    doc.host.caliperLead = "V5";
    doc.SetCurrentTool(CMervaneDoc::kVoltageCaliperTool);
    EXPECT_EQ(doc.GetCaliperChannel(), "V5");
    // An empty answer leaves the caliper lead as it was.
    doc.host.caliperLead.clear();
    doc.SetCurrentTool(CMervaneDoc::kVoltageCaliperTool);
    EXPECT_EQ(doc.GetCaliperChannel(), "V5") << "no lead chosen: the last stays";
}

TEST_F(LeadGrids, ProtocolSetupCreatesCopiesAndDeletesWithinItsLimits)
{
    HostedDocument& doc = Study();
    ProtocolSetupRules rules(doc);
    ASSERT_TRUE(rules.Create("Stress"));
    const CProtocol* created = doc.FindChannelProtocol("Stress");
    ASSERT_NE(created, nullptr);
    // Sixteen descriptors: twelve leads, then hidden D2 channels.
    ASSERT_EQ(created->GetChannelDescriptors().size(), 16u);
    EXPECT_EQ(created->GetChannelDescriptor(11)->GetInput(), "V6");
    EXPECT_EQ(created->GetChannelDescriptor(12)->GetInput(), "D2");
    EXPECT_FALSE(created->GetChannelDescriptor(12)->IsVisible());
    // The label comes from kNewLabelText.
    EXPECT_EQ(created->GetChannelDescriptor(0)->GetLabel(), "Channel Description");
    EXPECT_EQ(rules.Rows(*created).size(), 15u) << "descriptors 0 to 14; the sixteenth is never listed";

    std::vector<LeadGridRow> rows = rules.Rows(*created);
    rows[2].input = "aVf";
    using SaveAs = ProtocolSetupRules::SaveAsResult;
    // SaveAs refuses a name already listed.
    EXPECT_EQ(rules.SaveAs("Stress", rows), SaveAs::Exists);
    ASSERT_EQ(rules.SaveAs("Stress copy", rows), SaveAs::Added);
    // aVf is position 5 of the lead list.
    EXPECT_EQ(doc.FindChannelProtocol("Stress copy")->GetChannelDescriptor(2)->GetInputIndex(), 5);
    EXPECT_TRUE(rules.Create("Stress")) << "Create takes a name again";

    // Create takes repeated names, so the list fills with Filler entries up to 25; the 26th is
    // accepted and the 27th refused.
    while (doc.GetChannelProtocolCount() < 25)
        ASSERT_TRUE(rules.Create("Filler"));
    EXPECT_TRUE(rules.Create("The 26th"));
    EXPECT_FALSE(rules.Create("One more"));
    // With the list full, SaveAs reports TooMany before it looks at the name.
    EXPECT_EQ(rules.SaveAs("One more", rows), SaveAs::TooMany);

    // Deleting one before the current protocol keeps it current under an index one lower;
    // deleting the current one makes the first current.
    doc.ApplyChannelProtocol(3);
    const std::string current = doc.GetChannelProtocolName(3);
    std::string shown;
    // Deleting 1 moves the current protocol from index 3 to 2, and shown is its name.
    EXPECT_EQ(rules.Delete(1, shown), ProtocolSetupRules::DeleteResult::Deleted);
    EXPECT_EQ(doc.GetLeadProtocolIndex(), 2);
    EXPECT_EQ(shown, current);
    // Index 2 is now the current protocol, so deleting it makes the first current and shown.
    EXPECT_EQ(rules.Delete(2, shown), ProtocolSetupRules::DeleteResult::Deleted);
    EXPECT_EQ(doc.GetLeadProtocolIndex(), 0);
    EXPECT_EQ(shown, doc.GetChannelProtocolName(0));
    // Of two protocols of one name, the chosen one goes.
    const int fillers = doc.FindChannelProtocolIndex("Filler");
    ASSERT_EQ(doc.GetChannelProtocolName(fillers + 1), "Filler");
    const CProtocol* first = doc.GetLeadProtocols()[std::size_t(fillers)].get();
    const CProtocol* second = doc.GetLeadProtocols()[std::size_t(fillers) + 1].get();
    // Deletion goes by index, so the second of the pair goes and the first keeps its place.
    ASSERT_EQ(rules.Delete(fillers + 1, shown), ProtocolSetupRules::DeleteResult::Deleted);
    EXPECT_EQ(doc.GetLeadProtocols()[std::size_t(fillers)].get(), first);
    EXPECT_NE(doc.GetLeadProtocols()[std::size_t(fillers) + 1].get(), second);
    // Deletes from the end until one protocol is left.
    while (doc.GetChannelProtocolCount() > 1)
        rules.Delete(doc.GetChannelProtocolCount() - 1, shown);
    EXPECT_EQ(rules.Delete(0, shown), ProtocolSetupRules::DeleteResult::LastOne);
}

TEST_F(LeadGrids, ProtocolSetupDialogListsTheProtocolsAndCreatesThroughTheNameDialog)
{
    HostedDocument& doc = Study();
    CProtocolsListDlg dialog;
    dialog.SetDocument(&doc);
    // OnInitDialog is called directly, as DoModal would call it before exec.
    dialog.OnInitDialog();
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.GetName(), doc.GetChannelProtocolName(doc.GetLeadProtocolIndex()));
    EXPECT_GT(dialog.GetGrid()->GetRowCount(), 1);
    Saved(dialog, "protocol_setup");

    // Types into the name dialog's edit control, found by its id, and confirms with OK.
    WhenModal([](QWidget* modal) {
        FindControl<QLineEdit>(modal, 1045)->setText(QStringLiteral("Made here"));
        FindControl<QPushButton>(modal, IDOK)->click();
    });
    // The click runs the name dialog modally, and WhenModal answers it.
    FindControl<QPushButton>(&dialog, CProtocolsListDlg::kCreateButton)->click();
    EXPECT_EQ(dialog.GetName(), "Made here");
    EXPECT_NE(doc.FindChannelProtocol("Made here"), nullptr);
    // Header plus the 15 rows Rows gives for the sixteen new descriptors.
    EXPECT_EQ(dialog.GetGrid()->GetRowCount(), 16);

    // Switch uses the dialog's name, which FillList set to the new protocol.
    FindControl<QPushButton>(&dialog, CProtocolsListDlg::kSwitchButton)->click();
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetProtocolName(), "Made here");
}

}  // namespace
