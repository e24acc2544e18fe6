// The exercise protocols of the main frame: their file, their editor and the recovery counter.

#include "zave/shell/main_frame.h"

#include "zave/document/mervane_doc.h"
#include "zave/docview/app.h"
#include "zave/exercise/ui/protocol_editor_dlg.h"
#include "zave/log.h"
#include "zave/shell/frame_rules.h"

#include <cstdlib>

namespace {

// The protocol editor's view of the program: the frame's list and its file, the document's
// units and ramp editor.
class FrameEditorHost : public zave::exercise::ui::ProtocolEditorHost {
public:
    FrameEditorHost(CMainFrame& frame, CMervaneDoc* document) : frame_(frame), document_(document) {}
    zave::exercise::ErgoProtocolArray& GetErgoProtocols() override { return frame_.GetErgoProtocols(); }
    void SaveProtocols() override { frame_.SaveProtocols(); }
    zave::exercise::ui::EditorUnits GetUnits() override
    {
        if (!document_)
            return {};
        return {document_->GetPreferedW() != 0, document_->GetPreferedKM() != 0, document_->GetPreferedMET() != 0};
    }
    int EditRampProtocol() override { return document_ ? document_->EditRampProtocol() : IDCANCEL; }

private:
    CMainFrame& frame_;
    CMervaneDoc* document_;
};

}  // namespace

void CMainFrame::RunProtocolEditor()
{
    FrameEditorHost host(*this, GetMervaneDoc());
    CErgoProtocolsDlg dialog(host, this);
    dialog.DoModal();
}

void CMainFrame::LoadProtocols()
{
    const std::filesystem::path file = zave::exercise::GetErgoProtocolsFileName();
    try {
        m_ErgoProtocols = zave::shell::LoadFrameProtocols(file);
    } catch (const zave::exercise::ProtocolsFileError& error) {
        // The test cannot run without its protocols.
        AfxMessageBox(error.what(), MB_OK | MB_ICONINFORMATION);
        zave::log::Error(std::string("the exercise protocols cannot be read: ") + error.what());
        std::exit(zave::shell::kProtocolsFileExitCode);
    }
}

void CMainFrame::SaveProtocols()
{
    zave::exercise::WriteErgoProtocols(zave::exercise::GetErgoProtocolsFileName(), m_ErgoProtocols);
}

DWORD CMainFrame::GetRecoveryNumber()
{
    CRegKey key;
    if (CMervaneDoc* document = GetMervaneDoc())
        document->OpenSettingsKey(key);
    DWORD number = 1;  // a first recovery when the value is missing
    key.QueryDWORDValue("RecoveryNumber", number);
    return number;
}

void CMainFrame::SetRecoveryNumber(DWORD number)
{
    CRegKey key;
    if (CMervaneDoc* document = GetMervaneDoc())
        document->OpenSettingsKey(key);
    key.SetDWORDValue("RecoveryNumber", number);
}
