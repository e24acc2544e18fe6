#pragma once
// Commands by numeric id, routed as the program's message maps route them: each target keeps
// a table of command handlers and state (update) handlers; a frame offers a command to its
// active view, the view's document, the frame itself and the application, and the first of
// them with a handler wins.

#include "zave/wintypes.h"

#include <functional>
#include <string>
#include <vector>

// The framework's command ids.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;

// What the state handlers of a command ask for its menu item, button or pane. Only what a
// handler set is applied; the rest stays as it was.
class CCmdUI {
public:
    explicit CCmdUI(UINT id = 0) : m_nID(id) {}

    void Enable(BOOL on = TRUE);
    void SetCheck(int check = 1);  // 0 clear, 1 ticked, 2 indeterminate
    void SetRadio(BOOL on = TRUE); // the chosen one of a group
    void SetText(const std::string& text);

    bool EnableChanged() const { return enableChanged_; }
    bool IsEnabled() const { return enabled_; }
    bool CheckChanged() const { return checkChanged_; }
    int GetCheck() const { return check_; }
    bool TextChanged() const { return textChanged_; }
    const std::string& GetText() const { return text_; }

    UINT m_nID;

private:
    bool enableChanged_ = false;
    bool enabled_ = true;
    bool checkChanged_ = false;
    int check_ = 0;
    bool textChanged_ = false;
    std::string text_;
};

enum class CommandPhase {
    Execute,  // run the handler
    Update,   // run the state handler with the CCmdUI
    Probe,    // only answer whether a handler exists
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers the command to this target and those it routes to; TRUE when one handled it.
    // The base offers it to this target's own tables only.
    virtual BOOL OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui);

protected:
    // Table entries, made in constructors. For the same id a later entry replaces an earlier
    // one, so a derived class's entry (made after its base's) wins, as a derived message map
    // is read before its base's.
    void AddCommand(UINT id, std::function<void()> handler);
    void AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void AddUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
    void AddUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

    // This target's own tables, without routing.
    BOOL DispatchOwnCommand(UINT id, CommandPhase phase, CCmdUI* ui);

private:
    struct Entry {
        UINT first;
        UINT last;
        std::function<void(UINT)> command;
        std::function<void(CCmdUI*)> update;
    };
    std::vector<Entry> commands_;
    std::vector<Entry> updates_;
};

namespace zave::docview {

// The state of a command as its routing answers it: the state handlers first; when none of
// them set the enabled state, the command is enabled exactly when some target handles it.
CCmdUI QueryCommandState(CCmdTarget& route, UINT id);

}  // namespace zave::docview
