/*
 * Implements the markers kept in the study's change list: input, label, protocol and filter
 * changes. Each kind stores its own fields after the base time. ApplyToChannels replays an input,
 * label or protocol change onto a working set of channel descriptors, and ApplyToFilters replays a
 * filter change onto a FilterState. Draw paints the marker at the x that MsToLogical gives for its
 * time relative to the origin set by DrawAt. Input and label markers draw nothing unless the
 * document's review protocol shows their channel.
 */
#include "zave/document/channel_changes.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"

namespace {

// White on the screen's dark strips, black on paper; returns the colour it replaced.
COLORREF SelectMarkerTextColor(CDC* dc)
{
    return dc->SetTextColor(dc->IsPrinting() ? RGB(0, 0, 0) : RGB(255, 255, 255));
}

// The review screen's protocol, through which a marker knows which strips are shown.
CGlobalProtocol* ReviewProtocolOf(CMervaneDoc* document)
{
    // A null document yields no protocol, and the markers that need one then skip drawing.
    return document ? document->GetReviewProtocol() : nullptr;
}

// Whether entry `channel` of the working set exists (entries read from a file may name any).
bool HasChannel(const std::vector<std::shared_ptr<CChannelDescriptor>>& channels, SHORT channel)
{
    // A negative, too large or null entry all give false, and the apply methods then do nothing.
    return channel >= 0 && std::size_t(channel) < channels.size() && channels[std::size_t(channel)];
}

}  // namespace

// ---- input change ------------------------------------------------------------------------

CInputChannelChange::CInputChannelChange(std::string newInput, std::string previousInput, SHORT channel, DWORD time)
    : Serial(time), m_NewText(std::move(newInput)), m_PreviousText(std::move(previousInput)), m_Channel(channel)
{
    // These are the pen and brush DrawAt selects around Draw for this marker.
    ResetGdiObjects();
}

void CInputChannelChange::Serialize(zave::CArchive& ar)
{
    CChannelChange::Serialize(ar);
    if (ar.IsStoring()) {
        // m_Value and m_Channel follow the two texts; loading reads them back in this order.
        ar << m_NewText << m_PreviousText << m_Value << m_Channel;
    } else {
        ar >> m_NewText >> m_PreviousText >> m_Value >> m_Channel;
    }
}

void CInputChannelChange::ResetGdiObjects()
{
    m_Pen = CPen(PS_SOLID, 10, RGB(255, 182, 57));
    m_Brush = CBrush(RGB(255, 128, 64));
}

void CInputChannelChange::ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& channels)
{
    if (HasChannel(channels, m_Channel))
        channels[std::size_t(m_Channel)]->SetInput(m_NewText);
}

void CInputChannelChange::Draw(CDC* dc)
{
    CGlobalProtocol* review = ReviewProtocolOf(m_pDocument);
    if (!review || !review->IsChannelVisible(m_Channel))
        return;
    const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
    const LONG h = m_StripHeight;
    // The strip of channel n spans from -h*(n+1) up to -h*n. For example, with h = 1000, channel 2
    // has top -3000 and mid -2500.
    const LONG top = -h * (m_Channel + 1);
    const LONG mid = top + h / 2;
    dc->SetBkMode(TRANSPARENT);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: starting from a zero rectangle, r.right is the text's width and
    // r.bottom - r.top is its height.
    dc->DrawText(m_PreviousText, &r, DT_CALCRECT);
    const LONG d = r.bottom - r.top;
    dc->TextOut(x + h / 8, top - d, m_NewText);
    // The previous text ends h/8 left of x, and the new text starts h/8 right of it.
    dc->TextOut(x - h / 8 - r.right, top - d, m_PreviousText);
    // The two triangles point away from x, each 180 wide and 180 high around the strip's middle. A
    // 60-high bar joins them, and a 50-wide bar runs the strip's full height.
    const POINT left[] = {{x - h / 8, mid + 90}, {x - h / 8 - 180, mid}, {x - h / 8, mid - 90}};
    const POINT right[] = {{x + h / 8, mid + 90}, {x + h / 8 + 180, mid}, {x + h / 8, mid - 90}};
    dc->Polygon(left, 3);
    dc->Polygon(right, 3);
    dc->Rectangle(x - h / 4, mid - 30, x + h / 4, mid + 30);
    dc->Rectangle(x, top, x + 50, top + h);
}

// ---- label change ------------------------------------------------------------------------

CLabelChange::CLabelChange(std::string newLabel, std::string previousLabel, SHORT channel, DWORD time)
    : Serial(time), m_NewText(std::move(newLabel)), m_PreviousText(std::move(previousLabel)), m_Channel(channel)
{
}

void CLabelChange::Serialize(zave::CArchive& ar)
{
    CChannelChange::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_NewText << m_PreviousText << m_Value << m_Channel;
    } else {
        ar >> m_NewText >> m_PreviousText >> m_Value >> m_Channel;
    }
}

void CLabelChange::ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& channels)
{
    if (HasChannel(channels, m_Channel))
        channels[std::size_t(m_Channel)]->SetLabel(m_NewText);
}

void CLabelChange::Draw(CDC* dc)
{
    CGlobalProtocol* review = ReviewProtocolOf(m_pDocument);
    if (!review || !review->IsChannelVisible(m_Channel))
        return;
    const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
    const LONG h = m_StripHeight;
    dc->SetBkMode(TRANSPARENT);
    // The y works out to -h*n + 60 below the strip's upper edge, -h*n - 60. For example, h = 1000
    // and channel 1 give -1060.
    dc->TextOut(x + h / 8, -h * (m_Channel + 1) + h - 60, m_NewText);
}

// ---- protocol change ---------------------------------------------------------------------

CProtocolChange::CProtocolChange(std::string previousName, std::string newName, DWORD time)
    : Serial(time), m_NewName(std::move(newName)), m_PreviousName(std::move(previousName))
{
}

void CProtocolChange::Serialize(zave::CArchive& ar)
{
    CChannelChange::Serialize(ar);
    // The input and label arrays come before the two names.
    zave::SerializeArray(ar, m_Inputs);
    zave::SerializeArray(ar, m_Labels);
    // The previous name stands before the new one in the archive.
    if (ar.IsStoring()) {
        ar << m_PreviousName << m_NewName;
    } else {
        ar >> m_PreviousName >> m_NewName;
    }
}

void CProtocolChange::ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& channels)
{
    // An entry read from a file may carry fewer names than the working set has channels: the
    // channels it has no names for keep theirs.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (!channels[i])
            continue;
        if (i < m_Inputs.size())
            channels[i]->SetInput(m_Inputs[i]);
        if (i < m_Labels.size())
            channels[i]->SetLabel(m_Labels[i]);
    }
}

void CProtocolChange::Draw(CDC* dc)
{
    const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
    const LONG h = m_StripHeight;
    const COLORREF previousColor = dc->GetTextColor();
    // On paper, the new name is printed white on an opaque black band, and a black bar runs down
    // from 10 to -19000. On screen, the bar uses whatever brush is selected.
    if (dc->IsPrinting()) {
        const CBrush previousBrush = dc->SelectObject(CBrush(RGB(0, 0, 0)));
        const CPen previousPen = dc->SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
        dc->SetBkColor(RGB(0, 0, 0));
        dc->SetBkMode(OPAQUE);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->TextOut(x + 60, 30, m_NewName);
        dc->SetTextColor(RGB(0, 0, 0));
        // The text colour is set back to black before the bar, for anything drawn after it in this
        // branch.
        dc->Rectangle(x - 150, 10, x, -19000);
        dc->SelectObject(previousPen);
        dc->SelectObject(previousBrush);
    } else {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->TextOut(x + 60, 30, m_NewName);
        dc->Rectangle(x - 150, 100, x, -20000);
    }
    dc->SetBkMode(TRANSPARENT);
    // The colour it returns is not needed: previousColor, saved above, is what gets restored at
    // the end.
    SelectMarkerTextColor(dc);

    const std::string noChannel = FormatResourceString(kNoChannelText);
    // A missing or empty label shows the no-channel text.
    auto labelOf = [&](std::size_t k) -> std::string {
        if (k >= m_Labels.size() || m_Labels[k].empty())
            return noChannel;
        return m_Labels[k];
    };
    RECT measured{0, 0, 0, 0};
    const bool firstEmpty = m_Inputs.empty() || m_Inputs[0].empty();
    // One line is measured to get the text height b. Each strip's label is then drawn b below that
    // strip's upper edge.
    dc->DrawText(firstEmpty ? noChannel : (m_Labels.empty() ? std::string() : m_Labels[0]), &measured, DT_CALCRECT);
    const LONG b = measured.bottom;

    if (CGlobalProtocol* review = ReviewProtocolOf(m_pDocument)) {
        const std::vector<SHORT>& visible = review->GetVisibleChannels();
        for (std::size_t i = 0; i < visible.size(); ++i)
            dc->TextOut(x + 60, LONG(-h * LONG(i + 1) - b), labelOf(std::size_t(visible[i])));
    }
    dc->SetTextColor(previousColor);
}

// ---- filter change -----------------------------------------------------------------------

void CFilterChange::Serialize(zave::CArchive& ar)
{
    CChannelChange::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Kind << m_Value;
    } else {
        ar >> m_Kind >> m_Value;
    }
}

void CFilterChange::ApplyToFilters(FilterState* state)
{
    // A null state is ignored, and an unknown kind leaves the state unchanged.
    if (!state)
        return;
    switch (m_Kind) {
    case kLine: state->lineFilter = m_Value; break;
    case kMuscle: state->muscleFilter = m_Value; break;
    case kBaseline: state->baselineIndex = m_Value; break;
    default: break;
    }
}
