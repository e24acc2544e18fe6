#pragma once
// The grid's cells: a cell address, a block of cells, the cell itself and the item record
// through which callers read and write cells, with its mask bits.

#include "zave/wintypes.h"

#include <string>
#include <vector>

// Fields of a GridItem that SetItem writes and GetItem reads.
constexpr UINT GVIF_TEXT = 0x0001;
constexpr UINT GVIF_IMAGE = 0x0002;
constexpr UINT GVIF_PARAM = 0x0004;
constexpr UINT GVIF_STATE = 0x0008;
constexpr UINT GVIF_FORMAT = 0x0010;
constexpr UINT GVIF_EDITABLE = 0x0020;
constexpr UINT GVIF_OPTIONS = 0x0040;
constexpr UINT GVIF_LISTCELL = 0x0080;
constexpr UINT GVIF_CHECKCELL = 0x0100;
constexpr UINT GVIF_NOTIFY = 0x0200;
constexpr UINT GVIF_COLOURCELL = 0x0400;
constexpr UINT GVIF_ALL = 0xFFFF;

// Cell states.
constexpr UINT GVIS_FOCUSED = 0x0001;
constexpr UINT GVIS_SELECTED = 0x0002;

// Grid-line modes.
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

// A cell address; (-1, -1) is no cell.
struct CCellID {
    int row = -1;
    int col = -1;

    CCellID() = default;
    CCellID(int nRow, int nCol) : row(nRow), col(nCol) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CCellID&, const CCellID&) = default;
};

// A block of cells from (minimum row, minimum column) to (maximum row, maximum column).
class CCellRange {
public:
    CCellRange() = default;
    CCellRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol)
        : m_nMinRow(nMinRow), m_nMinCol(nMinCol), m_nMaxRow(nMaxRow), m_nMaxCol(nMaxCol) {}

    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    bool InRange(int row, int col) const
    {
        return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    bool InRange(const CCellID& cell) const { return InRange(cell.row, cell.col); }
    friend bool operator==(const CCellRange&, const CCellRange&) = default;

private:
    int m_nMinRow = -1;
    int m_nMinCol = -1;
    int m_nMaxRow = -1;
    int m_nMaxCol = -1;
};

// One cell, as a new cell starts.
struct CGridCell {
    UINT state = 0;      // GVIS_FOCUSED, GVIS_SELECTED
    UINT format = 0;     // DrawText format of the text
    std::string text;    // UTF-8
    int image = -1;      // index into the grid's image list, -1 for none
    LPARAM data = 0;     // the caller's; a colour cell's COLORREF; a check cell's 0 or 1
    int editable = 1;    // 0: read-only
    std::vector<std::string> options;  // choices of an option-list cell
    int listCell = 0;
    int checkCell = 0;
    int notifyOnChange = 0;  // an edit that changes the cell sends WM_GRID_CELL_CHANGED
    int colourCell = 0;
};

// The record through which cells are read and written: the cell's address, the mask of the
// fields that count, then the cell's fields in the cell's order.
struct GridItem {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT state = 0;
    UINT format = 0;
    std::string text;
    int image = -1;
    LPARAM data = 0;
    int editable = 1;
    std::vector<std::string> options;
    int listCell = 0;
    int checkCell = 0;
    int notifyOnChange = 0;
    int colourCell = 0;
};
