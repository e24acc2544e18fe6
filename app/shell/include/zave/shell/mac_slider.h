#pragma once
// CMacSliderCtrl: the position slider with a raised thumb and a sunken channel on which the
// study's store zones show in red, with markers that drag a zone's ends, and the range being
// stored shows in blue.

#include "zave/shell/control_rules.h"

#include <QSlider>

#include <vector>

class CMervaneDoc;

class CMacSliderCtrl : public QSlider {
public:
    explicit CMacSliderCtrl(QWidget* parent = nullptr);
    ~CMacSliderCtrl() override;

    void BeginRange(LONG position);
    void SetRangeEnd(LONG position);
    void ClearRange();
    BOOL HasRange() const { return m_RangeStart >= 0; }
    LONG GetRangeStart() const { return m_RangeStart; }
    LONG GetRangeEnd() const { return m_RangeEnd; }

    // The document whose zones are shown: the main frame's active document unless one is set.
    void SetDocument(CMervaneDoc* document) { m_Document = document; }
    CMervaneDoc* GetDocument() const;
    int GetDraggedZone() const { return m_DraggedZone; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

public:
    // The width the slider asks for where its bar has room; it may be drawn narrower, down to
    // its minimum width, on a small screen.
    void SetPreferredWidth(int width) { preferredWidth_ = width; updateGeometry(); }
    QSize sizeHint() const override
    {
        const QSize hint = QSlider::sizeHint();
        return preferredWidth_ > 0 ? QSize(preferredWidth_, hint.height()) : hint;
    }

private:
    std::vector<zave::shell::ZoneSpan> Zones() const;
    zave::shell::SliderGeometry Geometry() const;
    RECT ClientRect() const;
    void BuildShades(COLORREF face);
    void DrawChannel(class QPainter& painter);
    void DrawTics(class QPainter& painter);
    void DrawThumb(class QPainter& painter);

    COLORREF m_Face = 0;
    COLORREF m_Light1 = 0, m_Light2 = 0, m_Dark1 = 0;
    LONG m_RangeStart = -1;
    LONG m_RangeEnd = -1;
    int m_DraggedZone = -1;
    bool m_DraggedStart = true;
    CMervaneDoc* m_Document = nullptr;
    int preferredWidth_ = 0;
};
