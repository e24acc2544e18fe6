#include "mervane_doc.h"

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/docview/view.h"
#include "zave/shell/main_frame.h"
#include "zave/shell/user_messages.h"

#include <cstring>

namespace {

// The language libraries the document knows by name, in the order of the language index.
constexpr const char* kLanguageLibraries[] = {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"};

}  // namespace

CMervaneDoc::CMervaneDoc() { SetLanguageFromResourceLibrary(); }

CMervaneDoc::~CMervaneDoc()
{
    for (CStoreZone* zone : m_StoreZones)
        delete zone;
}

LONG CMervaneDoc::OpenSettingsKey(CRegKey& key)
{
    return key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
}

void CMervaneDoc::SetLanguageFromResourceLibrary()
{
    CRegKey key;
    OpenSettingsKey(key);
    char name[260] = {};
    ULONG size = sizeof name;
    if (key.QueryStringValue("ResourceLibrary", name, &size) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(name, kLanguageLibraries[i]) == 0)
            m_LanguageIndex = i;
}

BOOL CMervaneDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_CurrentPosition = 0;
    m_StoredStudy = FALSE;
    m_TestStarted = FALSE;
    m_Interpretation.clear();
    m_ErgoEvents.clear();
    m_PrintPreview = TPrintPreviewState{};
    // A new study shows the live pane beside the review pane; the frame is the one around the
    // document's first view, since at start-up it is not the main window yet.
    if (!GetViews().empty()) {
        if (auto* frame = dynamic_cast<CMainFrame*>(GetViews().front()->GetTopLevelFrame()))
            frame->ShowReviewPane(TRUE);
    }
    return TRUE;
}

BOOL CMervaneDoc::CanCloseFrame(CFrameWnd* frame)
{
    if (IsScanning())
        return FALSE;
    return CDocument::CanCloseFrame(frame);
}

void CMervaneDoc::OnGainUp() {}
void CMervaneDoc::OnGainDown() {}
void CMervaneDoc::OnSpeedUp() {}
void CMervaneDoc::OnSpeedDown() {}
void CMervaneDoc::OnCapture() {}
void CMervaneDoc::SetRateLead(int) {}
void CMervaneDoc::StopExerciseDevices() {}
void CMervaneDoc::GoToNextEvent() {}
void CMervaneDoc::GoToPreviousEvent() {}
void CMervaneDoc::GoToNextMark() {}
void CMervaneDoc::GoToPreviousMark() {}
void CMervaneDoc::AddMark() {}
void CMervaneDoc::ApplyChannelMap(const BYTE*) {}
void CMervaneDoc::AddCapture(const std::string&, DWORD) {}
void CMervaneDoc::UpdateErgoEventsFromTables(const TStageTables&) {}
void CMervaneDoc::ShowBeatMeasurements(LONG, LONG) {}

void CMervaneDoc::SetCurrentPosition(DWORD position)
{
    m_CurrentPosition = position;
    UpdateAllViews(nullptr, 5);
}

std::string CMervaneDoc::GetChannelProtocolName(int index) const
{
    if (index < 0 || index >= GetChannelProtocolCount())
        return {};
    return m_ChannelProtocolNames[std::size_t(index)];
}

void CMervaneDoc::SetStoreZone(int index, DWORD a, DWORD b)
{
    if (index < 0 || index >= int(m_StoreZones.size()))
        return;
    m_StoreZones[std::size_t(index)]->SetRange(a, b);
    UpdateAllViews(nullptr);
}

void CMervaneDoc::AddStoredSamples(int n)
{
    m_StoredSamples += DWORD(n);
    if (CFrameWnd* frame = AfxGetMainWnd())
        frame->SendUserMessage(zave::shell::WM_STORED_TIME, 0, LPARAM(m_StoredSamples));
}
