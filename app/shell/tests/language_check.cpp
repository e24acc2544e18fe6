/*
 * Decides whether a text shown on a window belongs to one language library, and gathers the texts
 * a widget tree shows. The constructor loads every string, dialog text and menu text of the chosen
 * library into an exact set, and those holding '%' also into anchored patterns. RefuseTextsOf and
 * AllowData then add foreign texts and data names, and should run before Accepts is asked. Accepts
 * normalizes the text and tries, in order: short, letterless, data or unit-only text; refused
 * foreign text; an exact match; a match with a trailing number; a template; then each line on its
 * own. CollectTexts and CollectListTexts pair each non-blank text with the class and object name
 * of the object that shows it.
 */
#include "language_check.h"

#include "zave/grid/grid_ctrl.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>

namespace shell_test {

namespace {

// True as soon as one character is a letter in any script, so an empty text or one of digits and
// signs gives false.
bool HasLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// Units and signs that numbers are shown with.
const QStringList kUnits = {"x", "mm", "s", "mV", "mmHg", "bpm", "ms", "km", "h", "W", "mph", "mi", "kg", "Kg",
                            "min", "ml", "Kgm", "METs", "MET", "mm/s", "mm/mV", "V'O2", "Hz", "seg", "sec", "lpm"};

// A printf template as a pattern of what it can print.
QString TemplatePattern(const QString& text)
{
    // Matches one printf conversion (flags, width, precision, length) and captures its conversion
    // letter, or '%' for "%%".
    static const QRegularExpression conversion(QStringLiteral(R"(%[-+ #0]*\d*(?:\.\d+)?[hlL]*([diouxXfFeEgGcs%]))"));
    QString pattern;
    int at = 0;
    for (auto it = conversion.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The literal text between conversions is escaped, so its dots, brackets and pluses match
        // only themselves.
        pattern += QRegularExpression::escape(text.mid(at, m.capturedStart() - at));
        const QChar kind = m.captured(1).at(0);
        // For example, "Rate %d bpm" becomes the escaped "Rate ", then -?[0-9A-Fa-f]+, then the
        // escaped " bpm". Integer conversions take hex digits, so %x fits as well.
        if (kind == u'%')
            pattern += QStringLiteral("%");
        else if (kind == u's')
            pattern += QStringLiteral(".*");
        else if (kind == u'c')
            pattern += QStringLiteral(".");
        else if (QStringLiteral("fFeEgG").contains(kind))
            pattern += QStringLiteral("[-+0-9.eE]+");
        else
            pattern += QStringLiteral("-?[0-9A-Fa-f]+");
        at = m.capturedEnd();
    }
    // The tail after the last conversion; a text with no conversion comes out wholly escaped.
    pattern += QRegularExpression::escape(text.mid(at));
    return pattern;
}

}  // namespace

QString LanguageCheck::Normalize(const QString& text)
{
    // Only the part before the first tab is kept, so "Open\tCtrl+O" gives "Open".
    QString shown = text.section(u'\t', 0, 0);
    QString plain;
    for (int i = 0; i < shown.size(); ++i) {
        // A '&' that ends the text has nothing after it and is kept. "&&Save" keeps the second
        // '&', and "&File" becomes "File".
        if (shown[i] == u'&' && i + 1 < shown.size()) {
            ++i;  // "&&" shows one '&'; "&x" shows x underlined
        }
        plain += shown[i];
    }
    QStringList lines;
    for (const QString& line : plain.split(u'\n'))
        lines << line.simplified();
    // Blanks are collapsed within each line, but the line breaks stay, so a multi-line text can
    // still be checked line by line.
    QString normal = lines.join(u'\n').trimmed();
    // Dots are chopped three at a time and trimmed last, so "Save As ..." becomes "Save As".
    while (normal.endsWith(QStringLiteral("...")))
        normal.chop(3);
    return normal.trimmed();
}

LanguageCheck::LanguageCheck(const zave::resources::LanguageLibrary& library) : library_(library)
{
    // A key with no text gives an empty string, which Forms drops because it normalizes to empty.
    for (unsigned id : library.StringIds())
        AddText(QString::fromStdString(library.String(id).value_or("")));
    for (const auto& [templateId, control] : library.DialogKeys())
        AddText(QString::fromStdString(library.DialogText(templateId, control).value_or("")));
    for (const auto& [menuId, commandId] : library.MenuKeys())
        AddText(QString::fromStdString(library.MenuText(menuId, commandId).value_or("")));
}

QStringList LanguageCheck::Forms(const QString& text)
{
    QStringList forms;
    // Each text counts whole, line by line and tab part by tab part, so a single line of a library
    // text is also accepted. Forms that repeat are merged by the set they go into.
    for (const QString& form : QStringList{text} + text.split(u'\n') + text.split(u'\t')) {
        const QString shown = Normalize(form);
        if (!shown.isEmpty())
            forms << shown;
    }
    return forms;
}

void LanguageCheck::RefuseTextsOf(const zave::resources::LanguageLibrary& other, const QStringList& shared,
                                  Copies copies)
{
    QStringList theirs;
    auto take = [&](const std::optional<std::string>& their, const std::optional<std::string>& our) {
        // Under Copies::Kept, a text our library holds under the same key is not refused. Under
        // Copies::Refused, every text of the other library is collected.
        if (their && (copies == Copies::Refused || their != our))
            theirs << QString::fromStdString(*their);
    };
    for (unsigned id : other.StringIds())
        take(other.String(id), library_.String(id));
    for (const auto& [templateId, control] : other.DialogKeys())
        take(other.DialogText(templateId, control), library_.DialogText(templateId, control));
    for (const auto& [menuId, commandId] : other.MenuKeys())
        take(other.MenuText(menuId, commandId), library_.MenuText(menuId, commandId));
    for (const QString& text : theirs)
        for (const QString& shown : Forms(text))
            if (HasLetter(shown) && !shared.contains(shown))
                foreign_.insert(shown);
}

void LanguageCheck::AddText(const QString& text)
{
    for (const QString& shown : Forms(text)) {
        exact_.insert(shown);
        // DotMatchesEverything lets a %s stand for several lines.
        if (shown.contains(u'%'))
            templates_.emplace_back(QRegularExpression::anchoredPattern(TemplatePattern(shown)),
                                    QRegularExpression::DotMatchesEverythingOption);
    }
}

void LanguageCheck::AllowData(const QString& name)
{
    const QString shown = Normalize(name);
    if (!shown.isEmpty())
        data_.insert(shown);
}

bool LanguageCheck::Accepts(const QString& text) const
{
    const QString shown = Normalize(text);
    // No word at all: a number, a unit, a lone letter naming a lead or a list.
    if (shown.size() <= 1 || !HasLetter(shown) || data_.count(shown) || (!shown.contains(u'\n') && AcceptsLine(shown)))
        return true;
    if (foreign_.count(shown))
        return false;
    if (exact_.count(shown))
        return true;
    // A library text with the number it labels after it ("Beats processed : 0").
    static const QRegularExpression trailingNumber(QStringLiteral(R"(^(.*\S)\s*[-+0-9.]+$)"));
    // Only the part before the trailing number is looked up, and only in the exact set. Templates
    // are tried next.
    if (const auto m = trailingNumber.match(shown); m.hasMatch() && exact_.count(m.captured(1)))
        return true;
    for (const QRegularExpression& pattern : templates_)
        if (pattern.match(shown).hasMatch())
            return true;
    // A single-line text that reaches here is refused. A multi-line text passes only if every line
    // passes on its own, foreign check included.
    if (!shown.contains(u'\n'))
        return false;
    for (const QString& line : shown.split(u'\n'))
        if (!Accepts(line))
            return false;
    return true;
}

// A line made of data and units only: the data names and units taken out leave no letter.
bool LanguageCheck::AcceptsLine(const QString& line) const
{
    // Each data name found is replaced with a blank, so the text on either side of it never joins
    // into one word.
    QString rest = QLatin1Char(' ') + line + QLatin1Char(' ');
    std::vector<QString> names(data_.begin(), data_.end());
    // Longer names first, so a name that holds a shorter one goes whole.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names)
        rest.replace(name, QStringLiteral(" "));
    // A word is a run of anything but blanks, digits and the listed signs, so "mm/s" splits into
    // "mm" and "s". For example, "120 bpm" passes, while "HR: 120 bpm" fails on "HR" unless "HR"
    // is a data name.
    static const QRegularExpression word(QStringLiteral(R"([^\s\d.,:;()\[\]\-+/=*<>|]+)"));
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString token = it.next().captured(0);
        if (HasLetter(token) && !kUnits.contains(token))
            return false;
    }
    return true;
}

std::vector<ShownText> CollectTexts(QWidget* root)
{
    std::vector<ShownText> texts;
    // The location is the class name, a space, then the object name.
    auto add = [&texts](const QString& text, const QObject* from) {
        if (!text.trimmed().isEmpty())
            texts.push_back({text, QString::fromLatin1(from->metaObject()->className()) + u' ' + from->objectName()});
    };
    add(root->windowTitle(), root);
    for (QObject* object : root->findChildren<QObject*>()) {
        if (auto* label = qobject_cast<QLabel*>(object)) {
            add(label->text(), label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            add(button->text(), button);
            add(button->toolTip(), button);
        } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
            add(group->title(), group);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i), tabs);
        } else if (auto* grid = dynamic_cast<CGridCtrl*>(object)) {
            // The grid draws its cells itself: headings and labels among them.
            for (int r = 0; r < grid->GetRowCount(); ++r)
                for (int c = 0; c < grid->GetColumnCount(); ++c)
                    add(QString::fromStdString(grid->GetItemText(r, c)), grid);
        } else if (auto* header = qobject_cast<QHeaderView*>(object)) {
            // A header with no model has no headings to read, so it is skipped.
            if (header->model())
                for (int i = 0; i < header->count(); ++i)
                    add(header->model()->headerData(i, header->orientation()).toString(), header);
        } else if (auto* bar = qobject_cast<QToolBar*>(object)) {
            add(bar->windowTitle(), bar);
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            add(menu->title(), menu);
        } else if (auto* action = qobject_cast<QAction*>(object)) {
            add(action->text(), action);
            add(action->toolTip(), action);
        }
        if (auto* widget = qobject_cast<QWidget*>(object))
            add(widget->toolTip(), widget);
    }
    return texts;
}

std::vector<ShownText> CollectListTexts(QWidget* root)
{
    std::vector<ShownText> texts;
    // Blank entries are skipped. The location names only the class and the list's object name, not
    // the entry's index.
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i)
            if (!combo->itemText(i).trimmed().isEmpty())
                texts.push_back({combo->itemText(i), QStringLiteral("QComboBox ") + combo->objectName()});
    for (QListWidget* list : root->findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->text().trimmed().isEmpty())
                texts.push_back({list->item(i)->text(), QStringLiteral("QListWidget ") + list->objectName()});
    return texts;
}

}  // namespace shell_test
