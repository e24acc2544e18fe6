#pragma once
// What the exercise dialogs share: how they ask the user a question (a message box the tests
// can answer), and the texts of their templates from the language library.

#include "zave/wintypes.h"

#include <functional>
#include <string>

namespace zave::exercise::ui {

// A message box: the text and the framework's style bits (MB_...); returns IDOK, IDYES ...
using MessageBoxFn = std::function<int(const std::string& text, UINT type)>;

// The framework's message box (AfxMessageBox), shown on the main thread.
MessageBoxFn DefaultMessageBox();

// The second button is the default one (No of Yes and No).
inline constexpr UINT kDefaultButton2 = 0x100;

// A control's text in a template, or the fallback when the library has none.
std::string TemplateText(UINT templateId, int controlId, const char* fallback);
std::string TemplateText(UINT templateId, const char* control, const char* fallback);

// Reads a field as the framework's data exchange reads a whole number: optional spaces, an
// optional sign, digits, optional spaces, and nothing else; false (and the value untouched)
// for anything else or a number outside the int range.
bool ParseWholeNumber(const std::string& text, int& value);

}  // namespace zave::exercise::ui
