// The store bar's buttons, which mark stretches of the recording to keep or to drop, and the tag
// list's Add, Remove and Go To. Positions are the review position of the study.

#include "zave/shell/main_frame.h"

#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"
#include "zave/docview/app.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/side_windows.h"

void CMainFrame::RegisterStoreTagCommands()
{
    // Storage and Erasure exclude each other: each is enabled only while the other is not running.
    AddCommand(CStoreBar::kStorageButton, [this] { OnStoreCommand(false); });
    AddUpdateCommandUI(CStoreBar::kStorageButton, [this](CCmdUI* ui) {
        ui->Enable(GetMervaneDoc() && !m_wndStoreBar.IsErasing());
    });
    AddCommand(CStoreBar::kErasureButton, [this] { OnStoreCommand(true); });
    AddUpdateCommandUI(CStoreBar::kErasureButton, [this](CCmdUI* ui) {
        ui->Enable(GetMervaneDoc() && !m_wndStoreBar.IsStoring());
    });
    // Reset clears both the slider's marked range and the store bar's state.
    AddCommand(CStoreBar::kResetButton, [this] {
        if (CMacSliderCtrl* slider = m_wndPositionBar ? m_wndPositionBar->GetSlider() : nullptr)
            slider->ClearRange();
        m_wndStoreBar.Reset();
    });
    AddUpdateCommandUI(CStoreBar::kResetButton, [this](CCmdUI* ui) {
        // Reset is enabled only while a storage or an erasure is under way.
        ui->Enable(m_wndStoreBar.IsStoring() || m_wndStoreBar.IsErasing());
    });

    AddCommand(CCapturesFrameWnd::kAddCommand, [this] { OnAddTag(); });
    AddUpdateCommandUI(CCapturesFrameWnd::kAddCommand, [this](CCmdUI* ui) { ui->Enable(GetMervaneDoc() != nullptr); });
    AddCommand(CCapturesFrameWnd::kRemoveCommand, [this] {
        CMervaneDoc* document = GetMervaneDoc();
        // The index is -1 when there is no captures window, which ends the command below.
        const int index = m_pCapturesFrame ? m_pCapturesFrame->GetSelectedIndex() : -1;
        if (!document || index < 0)
            return;
        // The capture is deleted from the document first and then from the list, so both keep the
        // same indices.
        document->DeleteCapture(index);
        m_pCapturesFrame->DeleteSelected();
    });
    AddCommand(CCapturesFrameWnd::kGoToCommand, [this] {
        CMervaneDoc* document = GetMervaneDoc();
        const int index = m_pCapturesFrame ? m_pCapturesFrame->GetSelectedIndex() : -1;
        if (document && index >= 0)
            document->GoToCapture(index);
    });
    // Remove and Go To need a row: without one they are greyed rather than doing nothing.
    auto needsRow = [this](CCmdUI* ui) {
        ui->Enable(GetMervaneDoc() && m_pCapturesFrame && m_pCapturesFrame->GetSelectedIndex() >= 0);
    };
    AddUpdateCommandUI(CCapturesFrameWnd::kRemoveCommand, needsRow);
    AddUpdateCommandUI(CCapturesFrameWnd::kGoToCommand, needsRow);
}

void CMainFrame::OnStoreCommand(bool erase)
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    CMacSliderCtrl* slider = m_wndPositionBar ? m_wndPositionBar->GetSlider() : nullptr;
    const DWORD position = document->GetCurrentPosition();
    // The first press starts the stretch at the review position and marks it on the slider. The
    // second press of the same button ends it.
    const bool running = erase ? m_wndStoreBar.IsErasing() : m_wndStoreBar.IsStoring();
    if (!running) {
        if (erase)
            m_wndStoreBar.StartErasure(position);
        else
            m_wndStoreBar.StartStorage(position);
        if (slider)
            slider->BeginRange(LONG(position));
        return;
    }
    // A position before the start ends the stretch there; otherwise it reaches the right edge
    // of the review window.
    DWORD end = position;
    // For example, with a start at 5000, a press at 3000 ends the stretch at 3000, while a press
    // at 7000 ends it at the review window's end. Without a review view the end stays at the
    // position.
    if (position >= m_wndStoreBar.GetStart())
        if (CStaticView* review = GetReviewView())
            end = review->GetWindowEndPosition();
    if (erase) {
        m_wndStoreBar.EndErasure(end);
        // The zone goes from the bar's start to its end: an erasure removes it and a storage adds
        // it.
        document->RemoveStoreZone(m_wndStoreBar.GetStart(), m_wndStoreBar.GetEnd());
    } else {
        m_wndStoreBar.EndStorage(end);
        document->AddStoreZone(m_wndStoreBar.GetStart(), m_wndStoreBar.GetEnd());
    }
    document->UpdateAllViews(nullptr);
    // The marked range is cleared once the stretch is closed.
    if (slider)
        slider->ClearRange();
}

void CMainFrame::OnAddTag()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document || !m_pCapturesFrame)
        return;
    CNewCaptureDialog dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The position is read after the dialog closes. The document and the list get the same
    // description and position.
    const DWORD position = document->GetCurrentPosition();
    document->AddCapture(dialog.m_Description, position);
    m_pCapturesFrame->AddCapture(dialog.m_Description, position);
}
