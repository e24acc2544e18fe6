// Starting an in-place edit, and taking its result back into the cell.

#include "zave/grid/grid_engine.h"

namespace zave::grid {

void GridEngine::OnEditCell(int nRow, int nCol, UINT nChar)
{
    if (!m_bEditable || !m_pWindow || !IsCellVisible(nRow, nCol) || !IsValid(nRow, nCol))
        return;
    RECT rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return;
    GridItem item;
    if (!GetCellItem(&item, nRow, nCol, GVIF_ALL) || item.editable == 0)
        return;

    if (item.checkCell) {
        // A check cell toggles at once: its data and its image (0 unchecked, 1 checked).
        item.data = item.data == 0 ? 1 : 0;
        item.image = int(item.data);
        SetItem(&item);
        RedrawRow(nRow);
        return;
    }

    EditorRequest request;
    request.rect = rect;
    request.row = nRow;
    request.col = nCol;
    request.style = (item.format & DT_RIGHT) ? ES_RIGHT : (item.format & DT_CENTER) ? ES_CENTER : ES_LEFT;
    request.text = item.text;
    request.firstChar = nChar;
    if (item.listCell) {
        request.kind = EditorKind::List;
        request.options = item.options;
    } else if (item.colourCell) {
        request.kind = EditorKind::Colour;
    } else {
        request.kind = EditorKind::Text;
    }
    m_pWindow->OpenEditor(request);
}

void GridEngine::OnEndEditCell(int nRow, int nCol, const char* str)
{
    GridItem item;
    if (!GetCellItem(&item, nRow, nCol, GVIF_COLOURCELL | GVIF_NOTIFY))
        return;
    if (!str)  // the edit ended with Escape
        return;
    if (item.colourCell) {
        SetItemData(nRow, nCol, LPARAM(TextAsColour(str)));
        if (item.notifyOnChange && m_pWindow)
            m_pWindow->SendToParent(WM_GRID_CELL_CHANGED, 0, 0);
        return;
    }
    // The parent is told before the text changes, so it still reads the old text.
    if (GetItemText(nRow, nCol) != str && item.notifyOnChange && m_pWindow)
        m_pWindow->SendToParent(WM_GRID_CELL_CHANGED, 0, 0);
    SetItemText(nRow, nCol, str);
}

LRESULT GridEngine::OnEndInPlaceEdit(const LV_DISPINFO& info)
{
    OnEndEditCell(info.item.iItem, info.item.iSubItem, info.item.pszText);
    InvalidateCellRect(CCellID(info.item.iItem, info.item.iSubItem));
    const UINT key = UINT(info.item.lParam);
    if (key >= VK_PRIOR && key <= VK_DOWN) {
        // A page or arrow key that ended the edit reopens the focus cell's editor with it.
        OnKeyDown(key);
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, key);
    }
    return 0;
}

}  // namespace zave::grid
