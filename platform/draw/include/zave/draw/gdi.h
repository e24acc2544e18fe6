#pragma once
// The drawing objects and constants of the device-context model the program draws with: pens,
// brushes and fonts as plain values (selecting one into a CDC copies it), with the Windows
// numbers for styles, stock objects, mapping modes and text formats, so stored LOGPEN,
// LOGBRUSH and LOGFONTA records select as they are.

#include "zave/wintypes.h"

#include <string>

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Pen styles. Dashes and dots apply to pens one device pixel wide; wider pens draw solid.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment of TextOut: the reference point is the left, right or centre of the text and
// its top, baseline or bottom.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// DrawText formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Drawing modes (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// GetDeviceCaps indexes.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

// Font weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// System colours (GetSysColor) the program's drawing uses.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

// The fixed colours of a standard desktop theme, so drawings do not depend on the desktop.
COLORREF GetSysColor(int index);

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
};

// A pen: style, width in logical units (0: one device pixel whatever the mapping) and colour.
class CPen {
public:
    CPen() = default;  // the stock black pen
    CPen(UINT style, int width, COLORREF color) { CreatePen(style, width, color); }
    explicit CPen(const LOGPEN& pen) : pen_(pen) {}

    bool CreatePen(UINT style, int width, COLORREF color);
    bool CreatePenIndirect(const LOGPEN* pen);
    // A value cannot leak; kept so code that re-makes its pens reads as it always has.
    void DeleteObject() { *this = CPen(); }

    UINT GetStyle() const { return pen_.lopnStyle; }
    int GetWidth() const { return pen_.lopnWidth.x; }
    COLORREF GetColor() const { return pen_.lopnColor; }
    const LOGPEN& GetLogPen() const { return pen_; }
    static CPen Stock(int stockObject);

    friend bool operator==(const CPen&, const CPen&) = default;

private:
    LOGPEN pen_{PS_SOLID, {0, 0}, RGB(0, 0, 0)};
};

// A brush: solid, hatched or hollow (draws nothing).
class CBrush {
public:
    CBrush() = default;  // the stock white brush
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    explicit CBrush(const LOGBRUSH& brush) : brush_(brush) {}

    bool CreateSolidBrush(COLORREF color);
    bool CreateHatchBrush(int hatch, COLORREF color);
    bool CreateBrushIndirect(const LOGBRUSH* brush);
    void DeleteObject() { *this = CBrush(); }

    UINT GetStyle() const { return brush_.lbStyle; }
    COLORREF GetColor() const { return brush_.lbColor; }
    int GetHatch() const { return static_cast<int>(brush_.lbHatch); }
    bool IsHollow() const { return brush_.lbStyle == BS_NULL; }
    const LOGBRUSH& GetLogBrush() const { return brush_; }
    static CBrush Stock(int stockObject);

    friend bool operator==(const CBrush&, const CBrush&) = default;

private:
    LOGBRUSH brush_{BS_SOLID, RGB(255, 255, 255), 0};
};

// A font described by a LOGFONTA: lfHeight in logical units, negative for the character
// height, positive for the cell height, 0 for a default size; lfEscapement in tenths of a
// degree counter-clockwise; "Arial" and the other Windows faces map to metric-compatible
// faces. Stock fonts are sized in device pixels, as the system's fonts are.
class CFont {
public:
    CFont();  // the stock system font
    explicit CFont(const LOGFONTA& font) { CreateFontIndirect(&font); }

    bool CreateFontIndirect(const LOGFONTA* font);
    // The usual shorthand: height, weight and face, everything else 0.
    bool CreateFont(int height, int weight, const char* face, int escapement = 0);
    void DeleteObject() { *this = CFont(); }

    const LOGFONTA& GetLogFont() const { return font_; }
    bool IsDeviceFont() const { return deviceFont_; }
    static CFont Stock(int stockObject);

    friend bool operator==(const CFont&, const CFont&) = default;

private:
    CFont(const LOGFONTA& font, bool deviceFont) : font_(font), deviceFont_(deviceFont) {}

    LOGFONTA font_;
    bool deviceFont_ = false;
};

namespace zave::draw {

// The face this system draws a Windows face name with ("Arial" -> "Liberation Sans" ...).
std::string MapFaceName(const char* windowsFace);

}  // namespace zave::draw
