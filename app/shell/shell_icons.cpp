/*
 * Creates an icon for a name from the matching SVG under the shell resources.
 */
#include "zave/shell/shell_icons.h"

namespace zave::shell {

QIcon ShellIcon(const char* name) { return QIcon(QStringLiteral(":/shell/%1.svg").arg(QLatin1String(name))); }

}  // namespace zave::shell
