#pragma once
// The window-message vocabulary the grid and its in-place editors speak with the window they
// sit in: key codes, mouse-key flags, scroll-bar codes, edit alignments, and the records of
// the click, the change message and the end-of-edit notification.

#include "zave/wintypes.h"

#include <cstdint>

// Message numbers as the parent sees them.
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
// An edit changed a cell that asks to be told about it (wParam 0, lParam 0).
constexpr UINT WM_GRID_CELL_CHANGED = 0x050B;

// Virtual-key codes. VK_LBUTTON as the first character of an edit means the mouse began it.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;

// Scroll bars and scroll codes (the horizontal names share the vertical numbers).
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;

// Alignment styles of the in-place text editor.
constexpr UINT ES_LEFT = 0x0000;
constexpr UINT ES_CENTER = 0x0001;
constexpr UINT ES_RIGHT = 0x0002;

// The header of every notification: who sent it, its control id and its code.
struct NMHDR {
    void* hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

constexpr UINT LVN_ENDLABELEDIT = static_cast<UINT>(-106);
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_PARAM = 0x0004;

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

// The end-of-edit record an in-place editor sends (LVN_ENDLABELEDIT): the cell in iItem and
// iSubItem, the result in pszText (null after Escape; a colour editor carries the COLORREF
// itself there), and the key that ended the edit in lParam (0 when the editor lost the focus).
struct LV_DISPINFO {
    NMHDR hdr;
    LVITEM item;
};

// The COLORREF a colour editor carries in place of a text pointer.
inline char* ColourAsText(COLORREF colour)
{
    return reinterpret_cast<char*>(static_cast<std::uintptr_t>(colour));
}
inline COLORREF TextAsColour(const char* text)
{
    return static_cast<COLORREF>(reinterpret_cast<std::uintptr_t>(text));
}
