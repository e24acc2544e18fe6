#pragma once
// A channel change: one timed entry of a channel protocol's change list, the base of the
// lead-protocol switches, filter switches, single-channel edits and exercise events. The protocol
// replays the list onto a working set of descriptors and a filter state.
//
// Times are milliseconds of the acquisition clock; drawing is in the views' logical units of
// 0.01 mm, x to the right, y negative downwards from the top of the signal area.

#include "zave/wintypes.h"
#include "zave/archive.h"
#include "zave/draw/dc.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CChannelDescriptor;
class CMervaneDoc;
struct FilterState;

// The texts the markers of one drawing pass have put on the strips. A marker's text that would
// fall on one of them goes down, a line at a time, until it is clear of them all, so texts of
// markers at one time (a study's basal rows) can each be read; a text clear of the others stays
// where its marker puts it. Logical units, y up as the strips draw.
class ChangeLabelRows {
public:
    // Takes the room of a text whose box is `box` (top above bottom) moved down as far as the
    // texts placed before it need, and returns the top it is drawn at.
    LONG Place(RECT box);

private:
    std::vector<RECT> placed_;
};

class CChannelChange : public zave::Serial<CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CChannelChange";
    static constexpr WORD kSchema = 1;

    CChannelChange() = default;
    explicit CChannelChange(DWORD time) : m_Time(time) {}
    ~CChannelChange() override = default;

    // The base object, then the time (32-bit).
    void Serialize(zave::CArchive& ar) override;

    // The virtual operations in their slot order; the base does nothing or answers empty.
    virtual void ResetGdiObjects() {}
    virtual void ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& /*channels*/) {}
    virtual void ApplyToFilters(FilterState* /*state*/) {}
    virtual std::string GetText() const { return {}; }
    virtual LONG GetValue() const { return 0; }
    virtual LONG GetSecondValue() const { return 0; }
    virtual std::string GetSecondText() const { return {}; }
    // Draws the entry's marker; called through DrawAt, which has set the drawing context.
    virtual void Draw(CDC* /*dc*/) {}
    virtual DWORD GetTime() const { return m_Time; }
    virtual void AddInput(const std::string& /*input*/) {}
    virtual int GetInputCount() const { return 0; }

    // Selects the entry's pen and brush (when it has them), keeps the time origin (ms), the
    // paper speed (mm/s), the strip height and the document for Draw, draws, and selects the
    // previous pen and brush again. With `labels`, the entry's text keeps clear of the texts
    // the pass drew before it.
    void DrawAt(CDC* dc, DWORD origin, SHORT speed, LONG stripHeight, CMervaneDoc* document,
                ChangeLabelRows* labels = nullptr);

protected:
    // Draws a marker's text at (x, y) with the device context's alignment, or lower where the
    // drawing pass has put another text there already.
    void DrawLabel(CDC* dc, int x, int y, std::string_view text);

    // A pen or brush that is empty selects nothing; a derived class creates them when it
    // draws with its own.
    std::optional<CPen> m_Pen;
    std::optional<CBrush> m_Brush;
    SHORT m_Speed = 0;
    DWORD m_Origin = 0;
    LONG m_StripHeight = 0;
    CMervaneDoc* m_pDocument = nullptr;  // not owned
    ChangeLabelRows* m_pLabels = nullptr;  // during DrawAt only
    DWORD m_Time = 0;
};

// The x distance in logical units of `ms` milliseconds at `speed` mm/s: the product taken as
// an unsigned 32-bit number (so a time before the origin lies far to the right), divided by
// 10 and truncated. At 25 mm/s one second is 2500 units.
int MsToLogical(DWORD ms, SHORT speed);
