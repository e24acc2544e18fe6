#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zave::testing {

// Points ZAVE_HOME at a fresh, empty folder for the lifetime of the object, so a test sees a
// first run of its own and leaves nothing behind. The previous value comes back afterwards.
class TempDataRoot {
public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

// A fresh temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A home folder of the test's own for the lifetime of the object: HOME and XDG_CONFIG_HOME point
// into a fresh folder, so what the program writes there (a PDF printed on a machine without
// printers, Qt's dialog settings) stays out of the user's home and no earlier run's files are
// read. The previous values come back afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    std::optional<std::string> home_;
    std::optional<std::string> config_;
};

}  // namespace zave::testing
