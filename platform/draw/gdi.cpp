/*
 * Supplies the fixed system colours and the creation rules for pens, brushes and fonts, which are
 * plain values. The Create functions store the requested record even when they report an
 * out-of-range style. Stock objects are built from fixed records. Stock fonts are flagged as
 * device fonts, so ResolveFont sizes them in device pixels rather than through the mapping.
 */
#include "zave/draw/gdi.h"

#include <cstring>

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    // Indexes not listed give black.
    default: return RGB(0, 0, 0);
    }
}

bool CPen::CreatePen(UINT style, int width, COLORREF color)
{
    // The width goes in the x field of lopnWidth; y stays 0.
    pen_ = {style, {width, 0}, color};
    // The pen is stored whatever the style; only the return value tells whether the style lies
    // within PS_SOLID..PS_INSIDEFRAME.
    return style <= PS_INSIDEFRAME;
}

bool CPen::CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen)
        return false;
    pen_ = *pen;
    return true;
}

CPen CPen::Stock(int stockObject)
{
    switch (stockObject) {
    case WHITE_PEN: return CPen(PS_SOLID, 0, RGB(255, 255, 255));
    case NULL_PEN: return CPen(PS_NULL, 0, RGB(0, 0, 0));
    // BLACK_PEN and unknown ids give the default pen: solid black, one device pixel wide.
    default: return CPen();
    }
}

bool CBrush::CreateSolidBrush(COLORREF color)
{
    brush_ = {BS_SOLID, color, 0};
    return true;
}

bool CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
    brush_ = {BS_HATCHED, color, std::uint32_t(hatch)};
    // The brush is stored whatever the hatch; only the return value tells whether the hatch lies
    // within HS_HORIZONTAL..HS_DIAGCROSS.
    return hatch >= HS_HORIZONTAL && hatch <= HS_DIAGCROSS;
}

bool CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return false;
    brush_ = *brush;
    return true;
}

CBrush CBrush::Stock(int stockObject)
{
    switch (stockObject) {
    case LTGRAY_BRUSH: return CBrush(RGB(192, 192, 192));
    case GRAY_BRUSH: return CBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return CBrush(RGB(64, 64, 64));
    case BLACK_BRUSH: return CBrush(RGB(0, 0, 0));
    case NULL_BRUSH: return CBrush(LOGBRUSH{BS_NULL, 0, 0});
    // WHITE_BRUSH and unknown ids give the default solid white brush.
    default: return CBrush();
    }
}

// A default CFont is the stock system font, so it counts as a device font.
CFont::CFont() { *this = Stock(SYSTEM_FONT); }

bool CFont::CreateFontIndirect(const LOGFONTA* font)
{
    if (!font)
        return false;
    font_ = *font;
    // The last face character is forced to a terminator, so a face copied in from a full array
    // still ends within LF_FACESIZE.
    font_.lfFaceName[LF_FACESIZE - 1] = '\0';
    // A created font is logical and is sized through the mapping, unlike the stock fonts.
    deviceFont_ = false;
    return true;
}

bool CFont::CreateFont(int height, int weight, const char* face, int escapement)
{
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    // The orientation follows the escapement.
    lf.lfOrientation = escapement;
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// The system's stock fonts, in pixels of the device, with the cell heights of the standard
// small-font desktop.
CFont CFont::Stock(int stockObject)
{
    LOGFONTA lf;
    auto face = [&](const char* name) { std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1); };
    switch (stockObject) {
    case ANSI_VAR_FONT:
        lf.lfHeight = 13;
        lf.lfWeight = FW_NORMAL;
        face("MS Sans Serif");
        break;
    case DEFAULT_GUI_FONT:
        // The value is negative, so 11 is the character height rather than the cell height.
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        face("MS Shell Dlg");
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        lf.lfHeight = 13;
        lf.lfWeight = FW_NORMAL;
        face("Courier New");
        break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
        lf.lfHeight = 16;
        lf.lfWeight = FW_BOLD;
        face("System");
        break;
    }
    // The private constructor marks these as device fonts, so ResolveFont uses a scale of 1
    // whatever the mapping.
    return CFont(lf, true);
}
