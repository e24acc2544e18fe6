// A stand-in for the report editor's library: its export notes the folder it runs in and how
// many times this copy of the library has run it, in the file "abrir.txt" of that folder.
// Built without FAKE_EDITOR_EXPORT it has no export at all.

#include <filesystem>
#include <fstream>

#ifdef FAKE_EDITOR_EXPORT
extern "C" __attribute__((visibility("default"))) int AbrirFrmStress()
{
    static int calls = 0;
    std::ofstream out("abrir.txt", std::ios::app);
    out << std::filesystem::current_path().string() << ' ' << ++calls << '\n';
    return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int AbrirOtraCosa()
{
    return 1;
}
#endif
