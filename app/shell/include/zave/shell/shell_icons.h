#pragma once
// The shell's pictures, kept as SVG resources of the shell.

#include <QIcon>

namespace zave::shell {

// The picture `name` (icons/<name>.svg).
QIcon ShellIcon(const char* name);

}  // namespace zave::shell
