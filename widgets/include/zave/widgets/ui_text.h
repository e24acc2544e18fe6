#pragma once
// Texts and colours for the program's widgets: strings and template texts from the language
// library, and Windows colour references as Qt colours.

#include "zave/wintypes.h"

#include <QColor>
#include <QString>

namespace zave::widgets {

// String `id` of the language library (empty when it has none).
QString ResString(UINT id);
// The part of a string before its first '\n' (the status-bar prompt) or after it (the tip).
QString ResPrompt(UINT id);
QString ResTip(UINT id);
// A control's text in a template, or the fallback when the library has none.
QString DlgText(UINT templateId, int controlId, const char* fallback);
QString DlgText(UINT templateId, const char* control, const char* fallback);
// A menu item's text without its accelerator.
QString MenuItemText(UINT menuId, UINT commandId, const char* fallback);

QColor ToQColor(COLORREF color);
COLORREF ToColorRef(const QColor& color);

}  // namespace zave::widgets
