/*
 * Stores what a command's state handlers asked for, and finds handlers by command id. Each target
 * keeps one table of command handlers and one of state handlers. A lookup scans a table from its
 * newest entry back, so a later entry covering an id shadows an earlier one. QueryCommandState
 * runs the Update phase along a route. Only when no state handler set the enabled state does it
 * probe the route, so the command is enabled exactly when some target handles it.
 */
#include "zave/docview/command.h"

#include <algorithm>

void CCmdUI::Enable(BOOL on)
{
    enabled_ = on != FALSE;
    enableChanged_ = true;
}

void CCmdUI::SetCheck(int check)
{
    check_ = check;
    checkChanged_ = true;
}

void CCmdUI::SetRadio(BOOL on)
{
    check_ = on ? 1 : 0;
    checkChanged_ = true;
}

void CCmdUI::SetText(const std::string& text)
{
    text_ = text;
    textChanged_ = true;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui)
{
    return DispatchOwnCommand(id, phase, ui);
}

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler)
{
    // A single id is stored as the range id..id with its id argument dropped, so both kinds share
    // one entry type.
    commands_.push_back({id, id, [handler = std::move(handler)](UINT) { handler(); }, {}});
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    commands_.push_back({first, last, std::move(handler), {}});
}

void CCmdTarget::AddUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler)
{
    updates_.push_back({id, id, {}, std::move(handler)});
}

void CCmdTarget::AddUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    updates_.push_back({first, last, {}, std::move(handler)});
}

BOOL CCmdTarget::DispatchOwnCommand(UINT id, CommandPhase phase, CCmdUI* ui)
{
    const auto& table = phase == CommandPhase::Update ? updates_ : commands_;
    // Example: a range 100..199 added first and a single 150 added later; id 150 finds the later
    // entry, id 120 the range.
    const auto entry = std::find_if(table.rbegin(), table.rend(),
                                    [id](const Entry& e) { return id >= e.first && id <= e.last; });
    if (entry == table.rend())
        return FALSE;
    if (phase == CommandPhase::Execute) {
        // A copy: the handler may replace its own table entry.
        const auto handler = entry->command;
        handler(id);
    } else if (phase == CommandPhase::Update && ui) {
        const auto handler = entry->update;
        handler(ui);
    }
    return TRUE;
}

namespace zave::docview {

CCmdUI QueryCommandState(CCmdTarget& route, UINT id)
{
    CCmdUI ui(id);
    route.OnCmdMsg(id, CommandPhase::Update, &ui);
    if (!ui.EnableChanged())
        ui.Enable(route.OnCmdMsg(id, CommandPhase::Probe, nullptr));
    return ui;
}

}  // namespace zave::docview
