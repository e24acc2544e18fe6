// A print configuration file (an XML file of the print configurations folder), read as the print
// menu reads a configuration of that name.
#include "fuzz_support.h"
#include "zave/print/config_print.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A data root of its own: the folder comes from its settings.
    setenv("ZAVE_HOME", (fuzz::Scratch() / "root").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = CPrintMenuControl::FolderFile("Fuzz.xml");
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file.string() + ".damaged");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CPrintMenuControl control;
    control.SetConfigName("Fuzz");
    const TConfigPrint config = control.LoadConfig();
    fuzz::Feature("problems", fuzz::Magnitude(control.GetProblems().size()));
    for (const std::string& problem : control.GetProblems())
        fuzz::ErrorFeature("problem", problem.substr(0, 60));
    fuzz::Feature("differs", CPrintMenuControl::ConfigsDiffer(config, CPrintMenuControl::GetDefaultConfig()));
    return 0;
}
