#pragma once
// What the fuzz targets share: a file of their own for the readers that take a path, and the
// outcome of a read as a feature that libFuzzer keeps inputs for. The readers live in the
// libraries the program uses, which are not built with the fuzzer's coverage: an input that
// ends in an error not met before, or gets further into the bytes, counts as new.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzz {

// Counters libFuzzer reads as coverage of its own (the section is its extra-counters area).
inline constexpr std::size_t kFeatureSlots = 1 << 14;
// Every fuzz target is one source file, so each has these once.
__attribute__((used, section("__libfuzzer_extra_counters"))) static std::uint8_t zave_fuzz_features[kFeatureSlots];

inline std::uint64_t Hash(std::string_view text, std::uint64_t seed = 1469598103934665603ull)
{
    for (unsigned char c : text)
        seed = (seed ^ c) * 1099511628211ull;
    return seed;
}

// One feature: an outcome kind and a value (an error's text without its numbers, how far the
// reader got, how many items it read).
inline void Feature(std::string_view kind, std::uint64_t value = 0)
{
    const std::uint64_t h = Hash(kind) ^ (value * 0x9E3779B97F4A7C15ull);
    std::uint8_t& slot = zave_fuzz_features[(h ^ (h >> 29)) % kFeatureSlots];
    if (slot < 255)
        ++slot;
}

// An error's text as a feature: its digits and whatever it quotes from the input are left out,
// so that offsets, counts and names read do not make every input new.
inline void ErrorFeature(std::string_view kind, std::string_view text)
{
    std::string shape;
    for (char c : text) {
        if (c == '\'' || c == '"')
            break;
        if (c < '0' || c > '9')
            shape.push_back(c);
    }
    Feature(kind, Hash(shape));
}

// How many of n: the power of two it falls in.
inline std::uint64_t Magnitude(std::uint64_t n)
{
    std::uint64_t m = 0;
    while (n) {
        n >>= 1;
        ++m;
    }
    return m;
}

// A folder of this process, under /dev/shm where there is one, removed at the end.
inline const std::filesystem::path& Scratch()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
                              "/zave-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::path made(pattern);
        static struct Remover {
            std::filesystem::path path;
            ~Remover()
            {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remover{made};
        return made;
    }();
    return folder;
}

// The input as the file of that name in the scratch folder.
inline std::filesystem::path AsFile(const std::uint8_t* data, std::size_t size, const char* name = "input")
{
    const std::filesystem::path file = Scratch() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        std::abort();
    return file;
}

inline bool Verbose()
{
    return std::getenv("ZAVE_FUZZ_VERBOSE") != nullptr;
}

inline void Note(std::string_view what)
{
    if (Verbose())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
}

}  // namespace fuzz
