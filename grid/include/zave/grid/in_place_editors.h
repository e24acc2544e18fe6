#pragma once
// The grid's in-place editors: a text edit, a drop-down list of a cell's options and a
// drop-down list of seven colour swatches. The grid opens one over a cell; it ends when it
// loses the keyboard focus (Tab, Return or Escape released, an ending arrow or page key, a
// click elsewhere), reports its result with the end-of-edit notification and deletes itself.

#include "zave/grid/grid_messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <string>
#include <vector>

class CGridCtrl;

// Control ids of the editors.
constexpr int IDC_INPLACE_EDIT = 8;
constexpr int IDC_INPLACE_LIST = 7;

// What every editor does when it ends.
class InPlaceEditor {
public:
    virtual ~InPlaceEditor() = default;
    // Sends the end-of-edit record to the grid's parent and deletes the editor (later); only
    // the first call counts.
    void EndEdit();
    bool IsEnded() const { return m_bEnded; }
    // The grid is going: the editor ends without reporting.
    void Abandon() { m_bEnded = true; }

protected:
    InPlaceEditor(CGridCtrl* grid, int row, int col, std::string initText)
        : m_pGrid(grid), m_nRow(row), m_nCol(col), m_sInitText(std::move(initText)) {}

    // The result as the record carries it: a text, or null after Escape.
    virtual std::string ResultText() const = 0;
    virtual void FillResult(LV_DISPINFO& info, std::string& buffer) const;
    virtual QWidget* Widget() = 0;
    virtual int ControlId() const = 0;
    // Ends the edit with this key by giving the grid the focus.
    void EndWithKey(UINT key);

    QPointer<CGridCtrl> m_pGrid;
    int m_nRow;
    int m_nCol;
    std::string m_sInitText;
    UINT m_nLastChar = 0;
    bool m_bEnded = false;
};

class CInPlaceEdit : public QLineEdit, public InPlaceEditor {
public:
    CInPlaceEdit(CGridCtrl* grid, const RECT& rect, UINT style, int row, int col, const std::string& initText,
                 UINT firstChar);
    bool ExitsOnArrows() const { return m_bExitOnArrows; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

    std::string ResultText() const override;
    QWidget* Widget() override { return this; }
    int ControlId() const override { return IDC_INPLACE_EDIT; }

private:
    void FitText();

    bool m_bExitOnArrows = false;
};

class CInPlaceList : public QComboBox, public InPlaceEditor {
public:
    CInPlaceList(CGridCtrl* grid, const RECT& rect, int row, int col, const std::vector<std::string>& options,
                 const std::string& initText, UINT firstChar);
    int GetDropDownWidth() const { return m_nDropDownWidth; }
    int GetListLines() const { return m_nNumLines; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

    std::string ResultText() const override;
    QWidget* Widget() override { return this; }
    int ControlId() const override { return IDC_INPLACE_LIST; }

    CInPlaceList(CGridCtrl* grid, int row, int col, const std::string& initText);

    int m_nNumLines = 4;
    int m_nDropDownWidth = 0;
};

class CInPlaceColorList : public CInPlaceList {
public:
    CInPlaceColorList(CGridCtrl* grid, const RECT& rect, int row, int col, const std::vector<std::string>& options,
                      const std::string& initText, UINT firstChar);
    // The colours offered, in their order; none is black.
    static const std::vector<COLORREF>& Colours();
    COLORREF GetChosenColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void FillResult(LV_DISPINFO& info, std::string& buffer) const override;
};
