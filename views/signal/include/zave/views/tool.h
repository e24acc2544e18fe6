#pragma once
// CTool: a mouse tool of the signal views. One tool is current for both views (the study
// document keeps its number, the tool command less 29999); every mouse message of a view goes
// to it with the view, the key flags and the client point in pixels. The base tool takes the
// view's mouse capture on a left press and gives it back on the release, and shows the arrow:
// the selection, zoom, drawing, caliper and measurement tools derive from it (tools.h).

#include "zave/wintypes.h"

#include <memory>

class CItem;
class CMervaneView;

class CTool {
public:
    static constexpr UINT kArrowCursor = 175;

    CTool() = default;
    virtual ~CTool() = default;
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    virtual void OnLButtonDown(CMervaneView* view, UINT flags, POINT point);
    virtual void OnMouseMove(CMervaneView* /*view*/, UINT /*flags*/, POINT /*point*/) {}
    virtual void OnLButtonUp(CMervaneView* view, UINT flags, POINT point);
    virtual BOOL OnLButtonDblClk(CMervaneView* /*view*/, UINT /*flags*/, POINT /*point*/) { return TRUE; }
    virtual void OnRButtonDown(CMervaneView* /*view*/, UINT /*flags*/, POINT /*point*/) {}
    virtual UINT GetCursorId() const { return kArrowCursor; }

protected:
    POINT m_Down{};
    POINT m_Last{};
};

// The tools in the order of their numbers; each view owns one set.
constexpr int kToolCount = 9;
constexpr UINT kFirstToolCommand = 29999;
std::unique_ptr<CTool> CreateTool(int number);
