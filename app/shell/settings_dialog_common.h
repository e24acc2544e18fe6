#pragma once
// What the Configuration dialog's sources share: the margin of its pages and the text of a
// stored setting.

#include <QString>

#include <string>

namespace zave::shell::settings_dialog {

inline constexpr int kPageMargin = 14;

inline QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace zave::shell::settings_dialog
