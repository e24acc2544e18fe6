// The program's start-up and its resident memory, measured from outside: build/bin/Tremlo's
// test build TremloUnattended (the same program with its unattended hooks compiled in) is
// started as a user starts it, on a data root of its own made fresh for the run, with the
// hooks on (ZAVE_SELFTEST_CLOSE_MS answers every dialog the moment it is
// shown and closes the main window after a while; ZAVE_REPORT_SHOWN_WINDOWS makes it write a
// line on its error output as each top-level window is shown). Times run from the start of the
// process to the moment its line is read:
//   - the first window the user answers (the first run's operating-system question, else the
//     New Study dialog), and the splash window before it;
//   - the main window.
// The first run (which makes the data root) is shown apart; the warm starts after it give the
// medians. Then the resident memory of the program at rest (the main window shown and the
// start-up's dialogs answered) and while it scans the synthesized ECG: the scan is started
// through ZAVE_SELFTEST_COMMAND and runs in real time, so ten minutes of scanning take ten
// minutes.
//
//   startup_bench [--runs N] [--scan-minutes M] [--platform offscreen|xcb] [--program PATH]
//                 [--verbose]
// Defaults: 7 warm starts, 10 minutes of scanning (0 skips it), the offscreen platform, the
// TremloUnattended beside this program. Under a display server: xvfb-run -a startup_bench --platform xcb

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kScanStartCommand = "32771";  // the Scan button's command

bool verbose = false;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A run of the program with its error output read line by line.
class ProgramRun {
public:
    ProgramRun(const fs::path& program, const std::vector<std::string>& environment)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        std::vector<char*> env;
        for (const std::string& entry : environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        env.push_back(nullptr);
        const std::string path = program.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        start_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDERR_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execve(path.c_str(), argv, env.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~ProgramRun()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }

    Clock::time_point Start() const { return start_; }
    pid_t Pid() const { return pid_; }

    // The next line of the error output, with the moment it was read; none at the end of the
    // output or after `limit`.
    std::optional<std::pair<std::string, Clock::time_point>> NextLine(Clock::duration limit)
    {
        const Clock::time_point until = Clock::now() + limit;
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (verbose)
                    std::fprintf(stderr, "  %6.3f s | %s\n", Seconds(start_, lineTime_), line.c_str());
                return std::make_pair(std::move(line), lineTime_);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 || fd_ < 0)
                return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                close(fd_);
                fd_ = -1;
                return std::nullopt;
            }
            lineTime_ = Clock::now();
            buffer_.append(chunk, std::size_t(n));
        }
    }

    // The exit code, or -1 when the program had to be killed after `limit`.
    int Wait(Clock::duration limit)
    {
        const Clock::time_point until = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < until) {
            // The output is drained so the program never blocks on a full pipe.
            NextLine(std::chrono::milliseconds(20));
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        Kill();
        return -1;
    }

    void Kill()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    Clock::time_point start_;
    Clock::time_point lineTime_;
    std::string buffer_;
};

// VmRSS of a process, in MB.
double ResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

std::vector<std::string> Environment(const fs::path& home, const std::string& platform, int closeAfterMs,
                                     const char* command)
{
    std::vector<std::string> env;
    for (const char* name : {"PATH", "HOME", "DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "LANG", "LC_ALL"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    env.push_back("ZAVE_HOME=" + home.string());
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("ZAVE_REPORT_SHOWN_WINDOWS=1");
    env.push_back("ZAVE_SELFTEST_CLOSE_MS=" + std::to_string(closeAfterMs));
    if (command)
        env.push_back(std::string("ZAVE_SELFTEST_COMMAND=") + command);
    return env;
}

struct StartTimes {
    double splash = -1;
    double firstWindow = -1;
    double mainWindow = -1;
    int exitCode = -1;
};

// Reads the shown windows up to the main window.
void ReadUntilMainWindow(ProgramRun& run, StartTimes& times)
{
    while (auto line = run.NextLine(std::chrono::seconds(60))) {
        const double at = Seconds(run.Start(), line->second);
        if (line->first.rfind("shown splash", 0) == 0 && times.splash < 0)
            times.splash = at;
        else if (line->first.rfind("shown dialog", 0) == 0 && times.firstWindow < 0)
            times.firstWindow = at;
        else if (line->first.rfind("shown main", 0) == 0) {
            times.mainWindow = at;
            if (times.firstWindow < 0)
                times.firstWindow = at;
            return;
        }
    }
}

StartTimes StartOnce(const fs::path& program, const fs::path& home, const std::string& platform)
{
    ProgramRun run(program, Environment(home, platform, 300, nullptr));
    StartTimes times;
    ReadUntilMainWindow(run, times);
    times.exitCode = run.Wait(std::chrono::seconds(60));
    return times;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintTimes(const char* label, const StartTimes& t)
{
    std::printf("%-22s splash %6.3f s   first window %6.3f s   main window %6.3f s   exit code %d\n", label, t.splash,
                t.firstWindow, t.mainWindow, t.exitCode);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    int scanMinutes = 10;
    std::string platform = "offscreen";
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "TremloUnattended";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--scan-minutes" && i + 1 < argc)
            scanMinutes = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--platform" && i + 1 < argc)
            platform = argv[++i];
        else if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--verbose")
            verbose = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--scan-minutes M] [--platform offscreen|xcb] [--program PATH] "
                         "[--verbose]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no program at %s (build the targets `program` and `TremloUnattended` first)\n", program.c_str());
        return 2;
    }
    char pattern[] = "/tmp/zave-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path home = pattern;
    std::printf("program %s, platform %s, data root %s\n", program.c_str(), platform.c_str(), home.c_str());

    // The first run makes the data root and asks the operating-system question.
    const StartTimes first = StartOnce(program, home, platform);
    PrintTimes("first run", first);

    std::vector<double> splash, firstWindow, mainWindow;
    for (int i = 0; i < runs; ++i) {
        const StartTimes t = StartOnce(program, home, platform);
        if (verbose)
            PrintTimes(("warm start " + std::to_string(i + 1)).c_str(), t);
        if (t.mainWindow < 0 || t.exitCode != 0) {
            PrintTimes("warm start failed", t);
            continue;
        }
        splash.push_back(t.splash);
        firstWindow.push_back(t.firstWindow);
        mainWindow.push_back(t.mainWindow);
    }
    std::printf("warm start, median of %zu: splash %.3f s, first window %.3f s (goal under 0.5 s), main window "
                "%.3f s (goal under 1 s)\n",
                mainWindow.size(), Median(splash), Median(firstWindow), Median(mainWindow));

    // Memory at rest: a few seconds after the main window, nothing recorded.
    {
        ProgramRun run(program, Environment(home, platform, 4000, nullptr));
        StartTimes t;
        ReadUntilMainWindow(run, t);
        const Clock::time_point until = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < until)
            run.NextLine(until - Clock::now());
        std::printf("resident memory at rest: %.1f MB\n", ResidentMegabytes(run.Pid()));
        run.Wait(std::chrono::seconds(60));
    }

    // Memory while scanning; the program refuses to close while it scans, so it is ended here.
    if (scanMinutes > 0) {
        ProgramRun run(program, Environment(home, platform, (scanMinutes + 10) * 60'000, kScanStartCommand));
        StartTimes t;
        ReadUntilMainWindow(run, t);
        const Clock::time_point scanStart = Clock::now();
        std::printf("resident memory while scanning:");
        std::fflush(stdout);
        for (int minute = 1; minute <= scanMinutes; ++minute) {
            const Clock::time_point until = scanStart + std::chrono::minutes(minute);
            while (Clock::now() < until)
                run.NextLine(until - Clock::now());
            std::printf(" %d min %.1f MB%s", minute, ResidentMegabytes(run.Pid()), minute < scanMinutes ? "," : "\n");
            std::fflush(stdout);
        }
        run.Kill();
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
