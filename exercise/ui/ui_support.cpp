/*
 * Supplies the exercise dialogs' message box, texts and number parsing. DefaultMessageBox forwards
 * to AfxMessageBox. Both TemplateText overloads return a control's text from the loaded dialog
 * resources, or the fallback when there is none. ParseWholeNumber accepts surrounding white space,
 * one sign and digits, and sets value only on success.
 */
#include "zave/exercise/ui/ui_support.h"

#include "zave/docview/app.h"
#include "zave/resources.h"

#include <cctype>
#include <climits>

namespace zave::exercise::ui {

MessageBoxFn DefaultMessageBox()
{
    return [](const std::string& text, UINT type) { return AfxMessageBox(text, type); };
}

std::string TemplateText(UINT templateId, int controlId, const char* fallback)
{
    return zave::resources::DialogText(templateId, controlId).value_or(fallback);
}

std::string TemplateText(UINT templateId, const char* control, const char* fallback)
{
    return zave::resources::DialogText(templateId, std::string_view(control)).value_or(fallback);
}

bool ParseWholeNumber(const std::string& text, int& value)
{
    std::size_t i = 0;
    const auto isSpace = [&](std::size_t at) { return at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); };
    while (isSpace(i))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    long long number = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        number = number * 10 + (text[i] - '0');
        // Stops once the magnitude passes INT_MAX + 1, the largest a negative int can hold, so
        // "-2147483648" still passes and long runs of digits never overflow long long.
        if (number > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++i;
    }
    // Empty text, spaces alone or a bare sign have no digits and fail.
    if (i == digitsStart)
        return false;
    while (isSpace(i))
        ++i;
    if (i != text.size())
        return false;
    if (negative)
        number = -number;
    // Rejects "2147483648", which passed the loop but is too large without a minus sign.
    if (number > INT_MAX || number < INT_MIN)
        return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace zave::exercise::ui
