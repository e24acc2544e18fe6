#include "zave/testing/temp_data_root.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zave::testing {

namespace {
std::filesystem::path MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zave-test-XXXXXX").string();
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

}  // namespace zave::testing
