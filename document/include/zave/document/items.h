#pragma once
// The plain annotation items: rectangles, straight lines, free-hand pen strokes, text boxes,
// and the channel item that older study files and the clipboard may carry.

#include "zave/document/item.h"

#include <string>
#include <vector>

class CRectItem : public zave::Serial<CRectItem, CItem> {
public:
    static constexpr std::string_view kClassName = "CRectItem";
    static constexpr WORD kSchema = 1;

    CRectItem() = default;
    CRectItem(LONG left, LONG top, LONG right, LONG bottom) { m_Rect = RECT{left, top, right, bottom}; }

    void Draw(CDC* dc) override;
};

class CLineItem : public zave::Serial<CLineItem, CItem> {
public:
    static constexpr std::string_view kClassName = "CLineItem";
    static constexpr WORD kSchema = 1;

    CLineItem() = default;
    CLineItem(LONG x1, LONG y1, LONG x2, LONG y2) { m_Rect = RECT{x1, y1, x2, y2}; }

    SHORT GetHandleCount() override { return 2; }
    RECT GetHandleRect(SHORT handle) override;
    void MoveHandle(SHORT handle, LONG dx, LONG dy) override;
    BOOL IsInTimeWindow(LONG a, LONG b) override;
    void Draw(CDC* dc) override;
};

class CPenItem : public zave::Serial<CPenItem, CItem> {
public:
    static constexpr std::string_view kClassName = "CPenItem";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override;
    SHORT GetHandleCount() override;
    RECT GetHandleRect(SHORT handle) override;
    void MoveHandle(SHORT handle, LONG dx, LONG dy) override;
    void MoveBy(LONG dx, LONG dy) override;
    // The bounding box of the points, kept as the rectangle too.
    RECT GetBounds() override;
    void Draw(CDC* dc) override;

    void AddPoint(LONG x, LONG y) { m_Points.push_back(POINT{x, y}); }
    const std::vector<POINT>& GetPoints() const { return m_Points; }

private:
    std::vector<POINT> m_Points;
};

class CTextDialog;

class CTextItem : public zave::Serial<CTextItem, CRectItem> {
public:
    static constexpr std::string_view kClassName = "CTextItem";
    static constexpr WORD kSchema = 1;
    static constexpr SHORT kDefaultPoints = 12;

    CTextItem() = default;
    // 12-point Arial (height -423).
    CTextItem(const RECT& rect, const std::string& text);

    void Serialize(zave::CArchive& ar) override;
    // Opens the text dialog; OK takes its text, colour and font.
    void OnDoubleClick() override;
    void Draw(CDC* dc) override;

    void ApplyTextDialog(const CTextDialog& dialog);

    const std::string& GetText() const { return m_Text; }
    const LOGFONTA& GetLogFont() const { return m_LogFont; }
    SHORT GetPointSize() const { return m_PointSize; }

private:
    void MakeFont();

    std::string m_Text;
    LOGFONTA m_LogFont{};
    CFont m_Font;
    SHORT m_PointSize = 0;
};

// An item only kept and archived: it draws nothing, has no handles and does not move.
class CChannelItem : public zave::Serial<CChannelItem, CItem> {
public:
    static constexpr std::string_view kClassName = "CChannelItem";
    static constexpr WORD kSchema = 1;

    void Serialize(zave::CArchive& ar) override;
    SHORT GetHandleCount() override { return 0; }
    void MoveBy(LONG /*dx*/, LONG /*dy*/) override {}
    void Draw(CDC* /*dc*/) override {}

    SHORT m_Channel = 0;
    std::string m_FirstText;
    std::string m_SecondText;
    SHORT m_FirstValue = 0;
    SHORT m_SecondValue = 0;
};
