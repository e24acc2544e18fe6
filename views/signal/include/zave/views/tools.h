#pragma once
// The nine mouse tools of the signal views, in the order of their numbers: selection (moves an
// item or drags one of its handles), zoom (doubles or halves the view's paper speed), the time
// caliper, rectangle, line, pen and text tools, the voltage caliper and the beat-measurement
// tool. Points arrive in client pixels and become the views' logical units (0.01 mm, y
// negative downwards) through the view's mapping. A drawing tool keeps the item it made only
// as long as the item list does: an item cut meanwhile is not touched again.

#include "zave/views/tool.h"

#include "zave/wintypes.h"

#include <memory>

class CItem;

// The cursors of the tools.
constexpr UINT kZoomCursor = 131;
constexpr UINT kPenCursor = 134;
constexpr UINT kTextCursor = 135;
constexpr UINT kMeasurementCursor = 145;
constexpr UINT kCaliperCursor = 178;
constexpr UINT kRectCursor = 179;
constexpr UINT kLineCursor = 180;
constexpr UINT kVoltageCaliperCursor = 278;

class CSelectionTool : public CTool {
public:
    enum Mode : int { kNothing = 0, kMoving = 1, kDraggingHandle = 2 };

    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnMouseMove(CMervaneView* view, UINT flags, POINT point) override;
    void OnLButtonUp(CMervaneView* view, UINT flags, POINT point) override;
    BOOL OnLButtonDblClk(CMervaneView* view, UINT flags, POINT point) override;
    void OnRButtonDown(CMervaneView* view, UINT flags, POINT point) override;

    int GetMode() const { return m_Mode; }
    SHORT GetHandle() const { return m_Handle; }

private:
    // The item under the point, selected when it was not.
    CItem* SelectItemAt(CMervaneView* view, POINT point);

    SHORT m_Handle = -1;
    int m_Mode = kNothing;
};

// Left: twice the speed, at most 100 mm/s; right: half of it, at least 25 mm/s.
class CZoomTool : public CTool {
public:
    static constexpr SHORT kFastest = 100;
    static constexpr SHORT kSlowest = 25;

    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnRButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kZoomCursor; }

    static SHORT FasterSpeed(SHORT speed);
    static SHORT SlowerSpeed(SHORT speed);

private:
    void ApplySpeed(CMervaneView* view, SHORT (*next)(SHORT));
};

// The base of the tools that draw an item with the left button held.
class CDrawTool : public CTool {
protected:
    // The item made by the last press, while the views still hold it.
    CItem* GetItem() const { return m_pItem.lock().get(); }
    // Adds the new item to the view and keeps it.
    void Add(CMervaneView* view, std::shared_ptr<CItem> item);

    std::weak_ptr<CItem> m_pItem;
};

class CCaliperTool : public CDrawTool {
public:
    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnMouseMove(CMervaneView* view, UINT flags, POINT point) override;
    void OnLButtonUp(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kCaliperCursor; }
};

class CCaliperVoltageTool : public CDrawTool {
public:
    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnMouseMove(CMervaneView* view, UINT flags, POINT point) override;
    void OnLButtonUp(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kVoltageCaliperCursor; }
};

// Rectangles and straight lines, from the press to the release.
class CRectTool : public CDrawTool {
public:
    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnMouseMove(CMervaneView* view, UINT flags, POINT point) override;
    void OnLButtonUp(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kRectCursor; }

protected:
    virtual std::shared_ptr<CItem> MakeItem(POINT logical);
};

class CLineTool : public CRectTool {
public:
    UINT GetCursorId() const override { return kLineCursor; }

protected:
    std::shared_ptr<CItem> MakeItem(POINT logical) override;
};

class CPenTool : public CDrawTool {
public:
    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnMouseMove(CMervaneView* view, UINT flags, POINT point) override;
    void OnLButtonUp(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kPenCursor; }
};

// A box dragged as a focus rectangle becomes a text item whose dialog opens at once.
class CTextTool : public CDrawTool {
public:
    static constexpr UINT kDefaultText = 2060;  // "Text"

    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnMouseMove(CMervaneView* view, UINT flags, POINT point) override;
    void OnLButtonUp(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kTextCursor; }
};

// Left: the beat-measurement dialog at the clicked moment (not while scanning); right: that
// moment's beat becomes the basal beat.
class CMeasurementsTool : public CTool {
public:
    void OnLButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    void OnRButtonDown(CMervaneView* view, UINT flags, POINT point) override;
    UINT GetCursorId() const override { return kMeasurementCursor; }

    // The moment under the client point: ms of the review from the document's position.
    static LONG ClickedTime(CMervaneView* view, POINT point);
};
