#pragma once
// The measuring annotations. The time caliper is two vertical bars across the signal area
// joined by a measuring bar and labelled with the interval in ms or as a rate in bpm; the
// voltage caliper is two horizontal lines across the view joined by a measuring bar and
// labelled with the amplitude in mV for the caliper's lead, or in mm at the standard scale.

#include "zave/document/item.h"

#include <list>
#include <memory>
#include <string>

class CGlobalProtocol;

class CCaliperItem : public zave::Serial<CCaliperItem, CItem> {
public:
    static constexpr std::string_view kClassName = "CCaliperItem";
    static constexpr WORD kSchema = 1;
    static constexpr LONG kSignalBottom = -19000;

    CCaliperItem();
    CCaliperItem(LONG left, LONG right, SignalPane* view);

    // The CItem part, then the bar's y.
    void Serialize(zave::CArchive& ar) override;
    // Either toggles ms and bpm.
    void OnRightClick() override;
    void OnDoubleClick() override;
    void MoveBy(LONG dx, LONG dy) override;
    SHORT GetHandleCount() override { return 3; }
    RECT GetHandleRect(SHORT handle) override;
    void MoveHandle(SHORT handle, LONG dx, LONG dy) override;
    UINT GetHandleCursor(SHORT handle) override;
    SHORT HitTest(LONG x, LONG y) override;
    RECT GetBounds() override;
    void Draw(CDC* dc) override;

    // The label for the caliper's current width and unit at `speed` mm/s.
    std::string FormatLabel(SHORT speed) const;
    // The speed the label is measured at: the live speed in the live view, else the review's.
    SHORT GetMeasuringSpeed() const;

    LONG GetBarY() const { return m_BarY; }
    LONG GetLabelWidth() const { return m_LabelWidth; }
    BOOL IsInMilliseconds() const { return m_InMilliseconds; }

private:
    SignalPane* m_pView = nullptr;
    LONG m_LabelWidth = 0;
    LONG m_BarY = -500;
    BOOL m_InMilliseconds = TRUE;
    CFont m_Font;
};

class CCaliperVoltageItem : public zave::Serial<CCaliperVoltageItem, CItem> {
public:
    static constexpr std::string_view kClassName = "CCaliperVoltageItem";
    static constexpr WORD kSchema = 1;

    CCaliperVoltageItem();
    CCaliperVoltageItem(LONG x1, LONG x2, SignalPane* view, const std::string& channel);

    // The CItem part, then the bar's offset.
    void Serialize(zave::CArchive& ar) override;
    // Either toggles mV and mm.
    void OnRightClick() override;
    void OnDoubleClick() override;
    void MoveBy(LONG dx, LONG dy) override;
    SHORT GetHandleCount() override { return 3; }
    RECT GetHandleRect(SHORT handle) override;
    void MoveHandle(SHORT handle, LONG dx, LONG dy) override;
    UINT GetHandleCursor(SHORT handle) override;
    SHORT HitTest(LONG x, LONG y) override;
    RECT GetBounds() override;
    void Draw(CDC* dc) override;

    // The label for the caliper's current height and unit, measured with `protocol`.
    std::string FormatLabel(const CGlobalProtocol& protocol) const;
    // The protocol measured with: the view's; a caliper without a view (read from a file or
    // pasted) uses the study's monitoring protocol.
    CGlobalProtocol* GetMeasuringProtocol() const;
    // The lead named in the label: the one chosen when it was made, else the study's current
    // voltage-caliper channel.
    std::string GetMeasuringChannel() const;

    LONG GetBarOffset() const { return m_BarOffset; }
    LONG GetLabelWidth() const { return m_LabelWidth; }
    BOOL IsInMillimetres() const { return m_InMillimetres; }

private:
    std::string m_Channel;
    SignalPane* m_pView = nullptr;
    LONG m_LabelWidth = 0;
    LONG m_BarOffset = 500;
    BOOL m_InMillimetres = FALSE;
    CFont m_Font;
};

bool IsCaliper(const CItem* item);
// How many items of `items` are calipers of the same kind as `item` (0 when it is none).
int CountCalipersLike(const std::list<std::shared_ptr<CItem>>& items, const CItem* item);
