// zave-regsvr [/u] <library path>
// Loads an in-process server library and calls its DllRegisterServer, or with /u its
// DllUnregisterServer, so its classes appear in (or leave) the settings store.
#include "zave/com/runtime.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    bool unregister = false;
    const char* library = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "/u" || arg == "/U")
            unregister = true;
        else if (!library)
            library = argv[i];
        else
            usage = true;
    }
    if (usage || !library || !*library) {
        std::fprintf(stderr, "Usage: zave-regsvr [/u] <library path>\n");
        return 2;
    }

    std::string message;
    const HRESULT hr = unregister ? zave::com::UnregisterServerLibrary(library, &message)
                                  : zave::com::RegisterServerLibrary(library, &message);
    std::fprintf(FAILED(hr) ? stderr : stdout, "%s\n", message.c_str());
    return FAILED(hr) ? 1 : 0;
}
