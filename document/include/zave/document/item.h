#pragma once
// CItem: the base of the annotation items drawn on the signal views. Geometry is in the views'
// logical units (0.01 mm, y negative downwards); an item is archived in a channel protocol's item
// list and on the clipboard, and edited through numbered handles: 1 to GetHandleCount() grab a
// point of the item, 0 is the body, -1 is a miss.

#include "zave/wintypes.h"
#include "zave/archive.h"
#include "zave/draw/dc.h"

#include <string_view>

class CGlobalProtocol;
class CMervaneDoc;

// The signal view an item was made in, as the item needs it: the study it shows, the channel
// protocol it draws and whether it is the live pane. The views implement it.
class SignalPane {
public:
    virtual ~SignalPane() = default;
    virtual CMervaneDoc* GetDocument() const = 0;
    virtual CGlobalProtocol* GetGlobalProtocol() = 0;
    virtual bool IsLivePane() const = 0;
};

// The system cursors an item shows over its handles.
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZENESW = 32643;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;

class CItem : public zave::Serial<CItem> {
public:
    static constexpr std::string_view kClassName = "CItem";
    static constexpr WORD kSchema = 1;
    static constexpr LONG kLineWidth = 30;
    static constexpr LONG kHandleHalf = 100;  // a handle is the square of +-100 around its point

    // Line and fill in the colour palette's current choices.
    CItem();
    ~CItem() override = default;

    // Rectangle, line description and fill description, written raw.
    void Serialize(zave::CArchive& ar) override;

    virtual void OnRightClick() {}
    // Repaints the item in every view (hint 1 with the item).
    virtual void Invalidate();
    virtual void OnDoubleClick();
    virtual void MoveBy(LONG dx, LONG dy);
    virtual UINT GetHandleCursor(SHORT handle);
    virtual void MoveHandle(SHORT handle, LONG dx, LONG dy);
    virtual SHORT HitTest(LONG x, LONG y);
    virtual void SetRect(LONG left, LONG top, LONG right, LONG bottom);
    virtual void SetTag(LONG tag) { m_Tag = tag; }
    virtual LONG GetTag() { return m_Tag; }
    virtual RECT GetHandleRect(SHORT handle);
    virtual SHORT GetHandleCount() { return 8; }
    // The item's extent as the views' item search sees it (normalised there).
    virtual RECT GetBounds() { return m_Rect; }
    virtual BOOL IsInTimeWindow(LONG /*a*/, LONG /*b*/) { return TRUE; }
    virtual void Draw(CDC* /*dc*/) {}

    // Draws the item with its pen and brush (white prints black) and, on the screen, the
    // handles of the selected item. `origin` (ms) and `speed` (mm/s) are kept for the kinds
    // that need them; the shape itself is drawn at its own coordinates.
    virtual void DrawAt(CDC* dc, DWORD origin, SHORT speed);

    // The study the item belongs to, set when it is added or pasted; not owned.
    void SetDocument(CMervaneDoc* document) { m_pDocument = document; }
    CMervaneDoc* GetDocument() const { return m_pDocument; }
    virtual void Select(BOOL selected) { m_Selected = selected ? TRUE : FALSE; }
    BOOL IsSelected() const { return m_Selected; }
    // Outline and fill colours (0x00BBGGRR); each repaints the item.
    virtual void SetLineColor(COLORREF color);
    virtual void SetFillColor(COLORREF color);

    const RECT& GetRect() const { return m_Rect; }
    const LOGPEN& GetLogPen() const { return m_LogPen; }
    const LOGBRUSH& GetLogBrush() const { return m_LogBrush; }
    DWORD GetOrigin() const { return m_Origin; }
    SHORT GetSpeed() const { return m_Speed; }

protected:
    // The point of handle 1 to 8 on the rectangle.
    POINT GetHandlePoint(SHORT handle) const;
    static RECT HandleSquare(POINT p);
    static RECT Normalized(RECT r);
    static bool Contains(const RECT& r, LONG x, LONG y)
    {
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    }
    void DrawTracker(CDC* dc);

    CBrush m_FillBrush;
    CBrush m_HandleBrush;
    CPen m_HandlePen;
    CPen m_LinePen;
    RECT m_Rect{};
    LONG m_Tag = 0;
    BOOL m_Selected = FALSE;
    LOGPEN m_LogPen{};
    LOGBRUSH m_LogBrush{};
    CMervaneDoc* m_pDocument = nullptr;
    DWORD m_Origin = 0;
    SHORT m_Speed = 0;
};

// Registers every annotation item class, so archives find them by name however the program
// was linked.
void RegisterItemClasses();

// The one selected annotation item of the program, shared by both signal views; null for none.
// The document forgets it when it deletes its items. Main thread only.
CItem* GetSelectedItem();
void SetSelectedItem(CItem* item);
