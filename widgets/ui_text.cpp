/*
 * Turns resource strings and dialog and menu text into QStrings, with dialog and menu lookups
 * falling back to a caller's literal when no entry exists, and converts colors between COLORREF
 * and QColor.
 */
#include "zave/widgets/ui_text.h"

#include "zave/core/helpers.h"
#include "zave/resources.h"

namespace zave::widgets {

QString ResString(UINT id) { return QString::fromStdString(FormatResourceString(id)); }

QString ResPrompt(UINT id) { return ResString(id).section(u'\n', 0, 0); }

QString ResTip(UINT id)
{
    const QString text = ResString(id);
    // Only the second line becomes the tip; with no newline the whole string is used.
    return text.contains(u'\n') ? text.section(u'\n', 1, 1) : text;
}

QString DlgText(UINT templateId, int controlId, const char* fallback)
{
    const auto text = zave::resources::DialogText(templateId, controlId);
    return QString::fromStdString(text.value_or(fallback));
}

QString DlgText(UINT templateId, const char* control, const char* fallback)
{
    const auto text = zave::resources::DialogText(templateId, std::string_view(control));
    return QString::fromStdString(text.value_or(fallback));
}

QString MenuItemText(UINT menuId, UINT commandId, const char* fallback)
{
    const auto text = zave::resources::MenuText(menuId, commandId);
    // Drops any tab-separated accelerator and every ampersand marker, so "&Open\tCtrl+O" shows as
    // "Open".
    QString shown = QString::fromStdString(text.value_or(fallback)).section(u'\t', 0, 0);
    return shown.remove(u'&');
}

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// Alpha is dropped because COLORREF holds only red, green and blue.
COLORREF ToColorRef(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace zave::widgets
