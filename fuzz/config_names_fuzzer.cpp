// The print configuration names file (NameConfigPrint.xml), read as the print menu reads it.
#include "fuzz_support.h"
#include "zave/print/config_names.h"
#include "zave/print/print_settings.h"

#include <cstdlib>

// The scratch root is set before any input, so every run reads its settings from there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A data root of its own: the folder comes from its settings.
    setenv("ZAVE_HOME", (fuzz::Scratch() / "root").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = zave::print::SettingsFolderFile(
        zave::print::ReadSettingsText("MenuPrintComboPath"), zave::print::PrintConfigNames::kFileName);
    // The folder comes from the "MenuPrintComboPath" setting under the scratch root, and it is
    // created so that the write can succeed.
    std::filesystem::create_directories(file.parent_path());
    // Removes any ".damaged" file beside it, so nothing left by an earlier input carries over.
    std::filesystem::remove(file.string() + ".damaged");
    {
        // The scope closes the stream, so the bytes are written out before the names file is
        // opened to read.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zave::print::PrintConfigNames names;
    names.OpenNamesFile();
    // The features record whether any names were read, how many there were, whether each name
    // survives MakeConfigName unchanged, and a hash of the first character of the last config
    // name.
    fuzz::Feature("loaded", int(names.ReadNames().empty()));
    const std::vector<std::string> read = names.ReadNames();
    fuzz::Feature("names", fuzz::Magnitude(read.size()));
    for (const std::string& name : read)
        fuzz::Feature("name valid", zave::print::PrintConfigNames::MakeConfigName(name) == name);
    fuzz::Feature("last", fuzz::Hash(names.ReadLastConfigName().substr(0, 1)));
    return 0;
}
