#pragma once
// "Protocol Setup" (CProtocolsListDlg): the document's lead protocols in a list, the channels
// of the chosen one in a grid, and the buttons that switch to, create, copy, change and delete
// lead protocols. ProtocolSetupRules holds what the buttons do.

#include "zave/views/lead_grid_rows.h"
#include "zave/grid/image_list.h"

#include <QDialog>

#include <string>
#include <vector>

class CGridCtrl;
class CMervaneDoc;
class CProtocol;
class QListWidget;

class ProtocolSetupRules {
public:
    static constexpr int kMaxProtocols = 26;
    static constexpr int kNewChannels = 16;
    static constexpr UINT kNewLabelText = 2253;  // "Channel Description"

    explicit ProtocolSetupRules(CMervaneDoc& document) : document_(document) {}

    // The rows of the lead protocol: its descriptors 0 to 14 that belong to it, no more than its
    // count of belonging descriptors allows (less the header); column 1 offers every lead.
    std::vector<zave::scan::LeadGridRow> Rows(const CProtocol& protocol) const;
    // Save Changes: each row back into the descriptor it shows, then the file.
    void SaveChanges(CProtocol& protocol, const std::vector<zave::scan::LeadGridRow>& rows);
    // Create: a protocol of 16 channels (D1 to V6, then four hidden D2), appended and saved.
    // Refused (false) when 26 protocols are listed; a name already used is taken again.
    bool Create(const std::string& name);
    enum class SaveAsResult { Added, TooMany, Exists, NoName };
    // Save As: a new protocol from the rows, unless 26 are listed or the name is taken or empty.
    SaveAsResult SaveAs(const std::string& name, const std::vector<zave::scan::LeadGridRow>& rows);
    enum class DeleteResult { Deleted, LastOne, NothingChosen };
    // Delete the protocol at `index`: the monitoring screen's index follows (the first when the
    // current one goes, one lower when one before it goes). `shown` gets the name to select.
    DeleteResult Delete(int index, std::string& shown);

private:
    CMervaneDoc& document_;
};

class CProtocolsListDlg : public QDialog {
public:
    static constexpr UINT kTemplate = 236;
    static constexpr int kList = 1052;
    static constexpr int kGrid = 1039;
    static constexpr int kSwitchButton = 1008;
    static constexpr int kDeleteButton = 1044;
    static constexpr int kCreateButton = 1010;
    static constexpr int kSaveButton = 1048;
    static constexpr int kSaveAsButton = 1009;
    static constexpr UINT kHeaderTexts[7] = {2252, 2246, 2247, 2248, 2249, 2251, 2250};
    static constexpr UINT kTooManyText = 2079;
    static constexpr UINT kExistsText = 2254;
    static constexpr UINT kLastOneText = 2098;
    static constexpr UINT kDeleteQuestionText = 2099;

    explicit CProtocolsListDlg(QWidget* parent = nullptr);
    ~CProtocolsListDlg() override;
    void SetDocument(CMervaneDoc* document) { m_pDocument = document; }
    BOOL OnInitDialog();
    int DoModal();
    std::string GetName() const { return m_Name; }
    CGridCtrl* GetGrid() const { return m_Grid; }

    void OnSelectionChanged();
    void OnSwitch();
    void OnSaveChanges();
    void OnCreate();
    void OnSaveAs();
    void OnDelete();

private:
    void FillList(const std::string& selected);
    void FillGrid();
    CProtocol* Selected() const;

    CMervaneDoc* m_pDocument = nullptr;
    std::string m_Name;
    CImageList m_Images;
    QListWidget* m_List = nullptr;
    CGridCtrl* m_Grid = nullptr;
};
