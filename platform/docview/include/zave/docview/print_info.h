#pragma once
// CPrintInfo: what a print or preview job tells the view, and the page composer, about the page
// being drawn. It has no window of its own, so printing code below the views takes it too.

#include "zave/wintypes.h"

struct CPrintInfo {
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;  // from 1
    RECT m_rectDraw{};    // the page's drawing area in logical units
    void SetMaxPage(UINT page) { maxPage_ = page; }
    UINT GetMaxPage() const { return maxPage_; }

private:
    UINT maxPage_ = 0xFFFF;
};
