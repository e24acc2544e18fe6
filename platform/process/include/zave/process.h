#pragma once
// Starting an external program the way the workstation hands work to its helpers: the program
// and its arguments as a vector, never through a shell, with this process's environment and
// working directory, not waited for.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::process {

struct StartResult {
    bool started = false;
    std::string error;  // why it was not started, for the log; empty when it was
    explicit operator bool() const { return started; }
};

// Where a program name leads: a name holding a slash is taken as it is; a bare name is looked
// for in the running program's own folder, then in the folders of PATH. Only an executable
// regular file counts. The current directory is not searched.
std::optional<std::filesystem::path> FindProgram(std::string_view name);

// Starts arguments[0] (found by FindProgram) with the arguments as given, each one word, no
// shell in between. It runs detached: nothing waits for it, and it is reaped by the system
// when it ends. Not started (an empty vector, a program that cannot be found or executed) is
// reported in the result.
StartResult StartProgram(const std::vector<std::string>& arguments);

// Starts the program as StartProgram does and, once it has ended, runs onEnded once on a
// thread of its own (never the caller's; onEnded owns what it needs and may run after the
// caller has gone, or not at all when this program ends first). onEnded never runs when the
// program was not started. An exception that escapes onEnded is logged and dropped.
//
// How the end is seen: the program inherits the write end of a pipe (one extra open file
// descriptor, and nothing else of ours) whose read end is watched. So the end is seen when the
// program and every process that inherited that descriptor from it (children it leaves
// running, for instance) have ended, or early, when the program closes the descriptor itself.
StartResult StartProgramWatched(const std::vector<std::string>& arguments, std::function<void()> onEnded);

}  // namespace zave::process
