#pragma once
// The monitoring screen's lead list in one grid (CChannelsGridDialog): the lead, label, gain,
// flags and colour of each channel. Apply changes the channel protocol on screen; Save keeps
// the grid as a lead protocol, over an existing one or as a new one. Beside it the small "Lead
// selection" dialog (CSelectChannel) that asks which lead the voltage caliper measures.

#include "zave/views/lead_grid_rows.h"
#include "zave/docview/wnd.h"
#include "zave/grid/image_list.h"

#include <QDialog>

#include <string>
#include <vector>

class CGlobalProtocol;
class CGridCtrl;
class CMervaneDoc;
class QComboBox;
class QGroupBox;
class QPushButton;

class ChannelsGridRules {
public:
    static constexpr int kMaxProtocols = 26;

    // The rows of the protocol's descriptors 0 to 14 that belong to it (protocol id its own or
    // -1), no more than the grid's count of belonging descriptors allows (less the header).
    // Column 1 offers the leads whose kind is the protocol's or -1.
    static std::vector<zave::scan::LeadGridRow> Rows(const CGlobalProtocol& protocol);
    // Apply: every row back into its descriptor. True when a channel got another lead.
    static bool Apply(CGlobalProtocol& protocol, const std::vector<zave::scan::LeadGridRow>& rows);

    enum class SaveResult { Overwritten, Added, TooMany, NoName };
    // Save: over the lead protocol of that name when it was chosen from the list; otherwise a
    // new one, unless the list already holds 26 or the name is empty.
    static SaveResult Save(CGlobalProtocol& protocol, const std::string& name, bool chosenFromList,
                           int listedProtocols, const std::vector<zave::scan::LeadGridRow>& rows);
};

class CChannelsGridDialog : public QDialog, public CWnd {
public:
    static constexpr UINT kTemplate = 169;
    static constexpr int kGrid = 1039;
    static constexpr int kProtocolCombo = 1041;
    static constexpr int kSaveButton = 1040;
    static constexpr int kSaveApplyButton = 1047;
    static constexpr int kExpandedExtra = 60;
    static constexpr UINT kCaptionText = 2078;
    static constexpr UINT kTooManyText = 2079;
    static constexpr UINT kNoNameText = 2080;
    static constexpr UINT kHeaderTexts[7] = {2070, 2072, 2073, 2074, 2075, 2076, 2077};

    explicit CChannelsGridDialog(QWidget* parent = nullptr);
    ~CChannelsGridDialog() override;
    void SetGlobalProtocol(CGlobalProtocol* protocol) { m_pProtocol = protocol; }
    void SetDocument(CMervaneDoc* document) { m_pDocument = document; }
    // TRUE when Apply gave at least one channel another lead.
    BOOL IsInputChanged() const { return m_InputChanged; }
    void SetExpanded(BOOL expanded);
    BOOL IsExpanded() const { return m_Expanded; }
    void EnableSaveControls(BOOL enable);
    BOOL OnInitDialog();
    // Apply (button 1), Save (1040), Save and Apply (1047).
    void OnOK();
    void OnSave();
    void OnSaveAndApply();
    CGridCtrl* GetGrid() const { return m_Grid; }
    // Runs the dialog modally: OnInitDialog, then the user. IDOK or IDCANCEL.
    int DoModal();

    LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void accept() override { OnOK(); }

private:
    CGlobalProtocol* m_pProtocol = nullptr;
    CMervaneDoc* m_pDocument = nullptr;
    BOOL m_InputChanged = FALSE;
    BOOL m_Expanded = TRUE;
    CImageList m_Images;
    CGridCtrl* m_Grid = nullptr;
    QComboBox* m_Names = nullptr;
    QGroupBox* m_SaveGroup = nullptr;
    QPushButton* m_Save = nullptr;
    QPushButton* m_SaveApply = nullptr;
};

// "Lead selection" (template 292): the monitoring protocol's leads, the first chosen.
class CSelectChannel : public QDialog {
public:
    static constexpr UINT kTemplate = 292;
    static constexpr int kLeadCombo = 2000;

    explicit CSelectChannel(const CGlobalProtocol& protocol, QWidget* parent = nullptr);
    std::string GetLead() const { return m_Lead; }
    void accept() override;

private:
    QComboBox* m_Combo = nullptr;
    std::string m_Lead;
};
