// The question the main window asks before the program closes.

#include "mervane_doc.h"

#include "zave/core/helpers.h"
#include "zave/docview/app.h"

namespace {
constexpr UINT kCloseStudyQuestion = 464;  // "Do you want to close the current study?"
}  // namespace

BOOL CMervaneDoc::AskCloseStudy()
{
    if (AfxMessageBox(FormatResourceString(kCloseStudyQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    SaveModified();
    // The framework's empty document, without the program's New Study steps.
    CDocument::OnNewDocument();
    return TRUE;
}
