#pragma once
// Which buttons of the form are emphasised (bold caption) while the pointer moves: the button
// under the pointer in its group, none of a group once the pointer is over one of the group's
// areas.

#include <QString>

#include <set>
#include <span>

namespace zave::report {

struct EmphasisGroup {
    std::span<const char* const> buttons;
    std::span<const char* const> areas;
};
std::span<const EmphasisGroup> EmphasisGroups();

class Emphasis {
public:
    // The pointer moved over a control; returns true when a caption changed weight.
    bool PointerOver(const QString& control);
    bool IsBold(const QString& button) const { return bold_.count(button) != 0; }
    const std::set<QString>& Bold() const { return bold_; }

    static bool IsButton(const QString& control);
    static bool IsArea(const QString& control);

private:
    std::set<QString> bold_;
};

}  // namespace zave::report
