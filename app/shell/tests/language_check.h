#pragma once
// Whether a text shown on a window belongs to a language library: one of its strings, dialog,
// bar or menu texts (or a line of one), a text its printf templates can make, or data that no
// library holds (numbers, times, names read from the study or the protocol files, units).

#include "zave/resources.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

class QWidget;

namespace shell_test {

class LanguageCheck {
public:
    explicit LanguageCheck(const zave::resources::LanguageLibrary& library);

    // A name read from data (a lead label, a protocol or stage name) that may be shown as it is.
    void AllowData(const QString& name);
    // Texts of another language's library are refused unless the languages share the word (a
    // name, a unit, "Fax"). Copies::Kept accepts a text the chosen library holds under the same
    // key (a name kept on purpose); Copies::Refused refuses it too (a dialog left untranslated).
    enum class Copies { Kept, Refused };
    void RefuseTextsOf(const zave::resources::LanguageLibrary& other, const QStringList& shared, Copies copies);
    bool Accepts(const QString& text) const;
    // Whether the text is a name read from data, whatever its language.
    bool IsData(const QString& text) const { return data_.count(Normalize(text)) != 0; }

    // What a user sees of the text: the accelerator marks gone, the part before a tab (the
    // keys of a menu item), blanks collapsed, closing dots gone (as an action's tool tip drops them).
    static QString Normalize(const QString& text);

private:
    bool AcceptsLine(const QString& line) const;
    void AddText(const QString& text);
    static QStringList Forms(const QString& text);

    const zave::resources::LanguageLibrary& library_;
    std::set<QString> exact_;
    std::vector<QRegularExpression> templates_;
    std::set<QString> data_;
    std::set<QString> foreign_;
};

// The texts a window shows: its title, its labels, buttons, group boxes, tabs, table headings,
// the cells of its grids, tool tips and actions, with the widget each comes from.
struct ShownText {
    QString text;
    QString where;
};
std::vector<ShownText> CollectTexts(QWidget* root);
// The entries of its lists and drop-down lists.
std::vector<ShownText> CollectListTexts(QWidget* root);

}  // namespace shell_test
