#include "zave/exercise/ergo_events.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"

namespace {

constexpr unsigned kPressureText = 2095;  // "B.P. Syst: %d - Dia: %d"

// Where the texts of the events stand: 1 mm below the top of the signal area.
constexpr int kTextY = -100;

// White on the screen's dark strips, black on paper; returns the colour it replaced.
COLORREF SelectEventTextColor(CDC* dc)
{
    return dc->SetTextColor(dc->IsPrinting() ? RGB(0, 0, 0) : RGB(255, 255, 255));
}

}  // namespace

void CPAEvent::Serialize(zave::CArchive& ar)
{
    CErgoEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_Systolic) << static_cast<DWORD>(m_Diastolic);
    } else {
        DWORD systolic = 0;
        DWORD diastolic = 0;
        ar >> systolic >> diastolic;
        m_Systolic = static_cast<int>(systolic);
        m_Diastolic = static_cast<int>(diastolic);
    }
}

void CPAEvent::Draw(CDC* dc)
{
    const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
    const COLORREF previousColor = SelectEventTextColor(dc);
    dc->SetBkMode(TRANSPARENT);
    const UINT previousAlign = dc->SetTextAlign(TA_RIGHT);
    DrawLabel(dc, x - 50, kTextY, FormatResourceString(kPressureText, m_Systolic, m_Diastolic));
    dc->SetTextAlign(previousAlign);
    dc->SetTextColor(previousColor);
}

void CStageChange::Serialize(zave::CArchive& ar)
{
    CErgoEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Name;
    } else {
        ar >> m_Name;
    }
}

void CStageChange::Draw(CDC* dc)
{
    const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
    const CPen previousPen = dc->SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
    const CBrush previousBrush = dc->SelectObject(CBrush(RGB(255, 255, 255)));
    dc->Rectangle(x, 100, x + 100, -20000);
    dc->SelectObject(previousBrush);
    dc->SelectObject(previousPen);

    const COLORREF previousColor = SelectEventTextColor(dc);
    dc->SetBkMode(TRANSPARENT);
    // The stored name is a key; the strip shows it in the chosen language.
    DrawLabel(dc, x + 150, kTextY, zave::stage_names::StageDisplayName(m_Name));
    dc->SetTextColor(previousColor);
}

void CErgoComment::Serialize(zave::CArchive& ar)
{
    CErgoEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Text;
    } else {
        ar >> m_Text;
    }
}

void CErgoComment::Draw(CDC* dc)
{
    const int x = MsToLogical(GetTime() - m_Origin, m_Speed);
    const COLORREF previousColor = SelectEventTextColor(dc);
    dc->SetBkMode(TRANSPARENT);
    DrawLabel(dc, x + 150, kTextY, m_Text);
    dc->SetTextColor(previousColor);
}
