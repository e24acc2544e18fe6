// The review pane's operations of the document: the full-disclosure mode and its lead.

#include "zave/document/mervane_doc.h"

BOOL CMervaneDoc::ApplyFullDisclosureCommand(TFullDisclosureState& state, UINT command, BOOL scanning,
                                             BOOL storedSignal)
{
    if (command < kFirstFullDisclosureCommand || command > kLastFullDisclosureCommand)
        return FALSE;
    // Only a recording being made or one opened from a study has leads to print.
    if (!scanning && !storedSignal)
        return FALSE;
    const UINT lead = command - kFirstFullDisclosureCommand;
    state.mode = TRUE;
    // The last command has no lead of its own: the print starts with the first.
    state.lead = command == kLastFullDisclosureCommand ? 0 : int(lead);
    return TRUE;
}

void CMervaneDoc::OnFullDisclosureCommand(UINT command)
{
    if (ApplyFullDisclosureCommand(m_FullDisclosure, command, IsScanning(), m_StoredSignal))
        UpdateAllViews(nullptr, 0);
}

BOOL CMervaneDoc::LeaveFullDisclosure()
{
    if (!m_FullDisclosure.mode)
        return FALSE;
    m_FullDisclosure.mode = FALSE;
    SetCurrentPosition(0);
    UpdateAllViews(nullptr, 0);
    return TRUE;
}
