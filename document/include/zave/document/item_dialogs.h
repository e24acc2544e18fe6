#pragma once
// The dialogs of the annotation items: a text box's "Text" dialog, its font chooser, and the "Cut
// Calipers" question asked when a caliper is removed. Each builds its window when it is run.

#include "zave/wintypes.h"

#include <string>

class QDialog;
class QWidget;

// Points and the logical units of the views (0.01 mm): one point is 5080/144 units.
inline int PointsToLogical(int points) { return MulDiv(5080, points, 144); }
inline int LogicalToPoints(int height) { return MulDiv(144, height, 5080); }

class CTextDialog {
public:
    static constexpr UINT kTemplate = 183;
    static constexpr int kTextEdit = 1000;
    static constexpr int kFontButton = 1001;

    // Edits a copy of `font` whose height (logical units) becomes the point size while the
    // dialog is open; the caller converts it back.
    CTextDialog(const LOGFONTA& font, const std::string& text, COLORREF color, QWidget* parent = nullptr);

    int DoModal();  // IDOK or IDCANCEL
    QDialog* CreateDialogWindow();
    // The Font button: the font chooser on the description and the colour; TRUE after OK.
    BOOL ChooseFont();

    LOGFONTA m_LogFont{};
    std::string m_Text;
    COLORREF m_Color = 0;

private:
    QWidget* parent_;
};

// A font chooser with effects: face, size in points, bold, italic, underline, strike-out and
// the text colour. The description's height holds the size in points.
class CItemFontDialog {
public:
    static constexpr int kFaceCombo = 1136;
    static constexpr int kSizeSpin = 1138;
    static constexpr int kBoldCheck = 1040;
    static constexpr int kItalicCheck = 1041;
    static constexpr int kUnderlineCheck = 1042;
    static constexpr int kStrikeOutCheck = 1043;
    static constexpr int kColorButton = 1139;

    CItemFontDialog(const LOGFONTA& font, COLORREF color, QWidget* parent = nullptr);
    int DoModal();
    QDialog* CreateDialogWindow();

    LOGFONTA m_LogFont{};
    COLORREF m_Color = 0;

private:
    QWidget* parent_;
};

class CCalipersSelectionDialog {
public:
    static constexpr UINT kTemplate = 146;
    static constexpr int kCutSelected = 1028;
    static constexpr int kCutAll = 1042;

    explicit CCalipersSelectionDialog(QWidget* parent = nullptr) : parent_(parent) {}

    int DoModal();  // IDOK or IDCANCEL
    QDialog* CreateDialogWindow();

    int m_Choice = 0;  // 0 the selected caliper, 1 all of them

private:
    QWidget* parent_;
};
