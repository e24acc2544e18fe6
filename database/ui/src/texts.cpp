/*
 * Turns resource strings and dialog captions into QStrings for the database dialogs, and builds
 * the text of a failure message from resource lines plus whatever the database reported.
 */
#include "zave/database/ui/texts.h"

#include "zave/core/helpers.h"
#include "zave/resources.h"

namespace zave::dbui {

QString ResText(UINT id)
{
    return QString::fromStdString(FormatResourceString(id));
}

QString DlgText(UINT templateId, int controlId, const char* fallback)
{
    // When the template has no text for this control, the given fallback is shown instead.
    return QString::fromStdString(zave::resources::DialogText(templateId, controlId).value_or(fallback));
}

QString DlgText(UINT templateId, const char* control, const char* fallback)
{
    return QString::fromStdString(
        zave::resources::DialogText(templateId, std::string_view(control)).value_or(fallback));
}

QString TooManyCharactersText(int limit)
{
    return QString::fromStdString(FormatResourceString(kStrTooManyCharacters, limit));
}

QString IntegerRangeText(int low, int high)
{
    return QString::fromStdString(FormatResourceString(kStrIntegerRange, low, high));
}

// Joins the lines with single newlines, with none before the first. The database's words follow
// after a blank line, and only if something is left once whitespace is collapsed. For example,
// lines {A, B} and words " disk\n full " give "A\nB\n\n" followed by kStrDatabaseReported
// formatted with "disk full".
std::string FailureMessage(const std::vector<UINT>& lines, const QString& databaseWords)
{
    std::string text;
    for (UINT line : lines)
        text += (text.empty() ? "" : "\n") + FormatResourceString(line);
    // The database's own line breaks would only make the box taller.
    const QString words = databaseWords.simplified();
    if (!words.isEmpty())
        text += "\n\n" + FormatResourceString(kStrDatabaseReported, words.toStdString().c_str());
    return text;
}

}  // namespace zave::dbui
