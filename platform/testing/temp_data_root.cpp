/*
 * Test fixtures that create unique folders under the system temporary directory and point
 * environment variables at them. TempDir only owns a folder; TempDataRoot sets ZAVE_HOME; TempHome
 * sets HOME and XDG_CONFIG_HOME. Each keeps the earlier value from construction and restores it,
 * or unsets the variable, in its destructor. Errors while removing a folder are ignored.
 */
#include "zave/testing/temp_data_root.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zave::testing {

namespace {
std::filesystem::path MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zave-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so the pattern is a mutable string passed through
    // data() and becomes the created path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}
}  // namespace

TempDir::TempDir() : path_(MakeTempDir()) {}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TempDataRoot::TempDataRoot() : path_(MakeTempDir())
{
    if (const char* old = std::getenv("ZAVE_HOME"))
        previous_ = old;
    setenv("ZAVE_HOME", path_.c_str(), 1);
}

TempDataRoot::~TempDataRoot()
{
    if (previous_)
        setenv("ZAVE_HOME", previous_->c_str(), 1);
    else
        unsetenv("ZAVE_HOME");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {
std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}
}  // namespace

TempHome::TempHome() : home_(Variable("HOME")), config_(Variable("XDG_CONFIG_HOME"))
{
    setenv("HOME", folder_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
}

TempHome::~TempHome()
{
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
}

}  // namespace zave::testing
