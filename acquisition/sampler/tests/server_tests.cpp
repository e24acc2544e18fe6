// libOrvilo.so as the program meets it: registered in the settings store, created by class id
// through the object runtime, recording from the real acquisition library.
#include "zave/testing/temp_data_root.h"
#include "zave/com.h"
#include "zave/com/exports.h"
#include "zave/registry.h"
#include "zave/sampler.h"
#include "zave/testing/recording_sink.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using zave::com::ComPtr;
using zave::com::GuidToString;
using zave::testing::RecordingSink;

namespace {

// The class key and the versioned type-library key under HKEY_CLASSES_ROOT that registration
// writes. Both are built from the GUID strings the runtime itself formats, so they match whatever
// registration uses.
const std::string kClassKey = "CLSID\\" + GuidToString(CLSID_Sampler);
const std::string kTypeLibKey = "TypeLib\\" + GuidToString(LIBID_OrviloLib) + "\\1.0";

// Passing nullptr as the value name reads the key's default value. The two sentinel strings let an
// expectation tell a missing key apart from a key that has no default value.
std::string DefaultValue(const std::string& key)
{
    CRegKey handle;
    if (handle.Open(HKEY_CLASSES_ROOT, key.c_str(), KEY_READ) != ERROR_SUCCESS)
        return "<no key>";
    std::string value;
    if (handle.QueryStringValue(nullptr, value) != ERROR_SUCCESS)
        return "<no value>";
    return value;
}

bool KeyExists(const std::string& key)
{
    CRegKey handle;
    return handle.Open(HKEY_CLASSES_ROOT, key.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// Enumerates subkey indices from zero until EnumKey fails. A key that cannot be opened gives -1,
// so it can never be mistaken for a real count of 0.
int SubkeyCount(const std::string& key)
{
    CRegKey handle;
    if (handle.Open(HKEY_CLASSES_ROOT, key.c_str(), KEY_READ) != ERROR_SUCCESS)
        return -1;
    int count = 0;
    std::string name;
    while (handle.EnumKey(static_cast<DWORD>(count), name) == ERROR_SUCCESS)
        ++count;
    return count;
}

// A section of a 64-bit ELF file by name, read from the file as a resource reader would.
std::optional<std::string> ReadElfSection(const fs::path& file, const std::string& name)
{
    // An unreadable file leaves the buffer empty, which the size check below turns into nullopt.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Only a 64-bit ELF whose section headers have the standard size, lie wholly within the buffer
    // and name an in-range string-table index gets past this check. The header copies below rely
    // on these bounds.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > bytes.size() ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    // Section headers are copied out by index rather than cast in place, because the byte buffer
    // gives no alignment guarantee for Elf64_Shdr.
    auto section = [&](unsigned index) {
        Elf64_Shdr s;
        std::memcpy(&s, bytes.data() + header.e_shoff + index * sizeof s, sizeof s);
        return s;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        // A section whose name offset lies past the name table, or whose data runs past the file,
        // is skipped instead of being read.
        if (s.sh_name >= names.sh_size || s.sh_offset + s.sh_size > bytes.size())
            continue;
        // sh_name is an offset into the section-name string table, where each name ends in a NUL,
        // so the comparison stops at the section's own name.
        if (std::strcmp(bytes.data() + names.sh_offset + s.sh_name, name.c_str()) == 0)
            return bytes.substr(s.sh_offset, s.sh_size);
    }
    return std::nullopt;
}

class OrviloServerTest : public ::testing::Test {
protected:
    // The fixture builds a fresh store for each test: it empties it, registers the server once,
    // removes the Image setting and sets Duration to 1. EXPECT is used here, so a failure is
    // reported but the test still runs.
    OrviloServerTest()
    {
        zave::registry::ResetForTests();
        std::string message;
        EXPECT_EQ(zave::com::RegisterServerLibrary(ZAVE_ORVILO, &message), S_OK) << message;
        CRegKey settings;
        EXPECT_EQ(settings.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
        settings.DeleteValue("Image");
        settings.SetDWORDValue("Duration", 1);
    }
    // A second reset keeps any registration or setting from reaching the next test.
    ~OrviloServerTest() override { zave::registry::ResetForTests(); }

    // The server's own answer, asked of the library the runtime loaded.
    static HRESULT ServerCanUnloadNow()
    {
        // RTLD_NOLOAD only finds a library the process has already loaded, so this never loads the
        // server itself. E_FAIL then means the runtime has not loaded it. The dlclose below drops
        // only the reference this call added.
        void* library = dlopen(ZAVE_ORVILO, RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return E_FAIL;
        auto canUnload = reinterpret_cast<zave::com::DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
        const HRESULT hr = canUnload ? canUnload() : E_FAIL;
        dlclose(library);
        return hr;
    }

    // Polls every 5 ms for at most 30 seconds; false means the deadline passed first.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // A temporary data root for each test, held for the fixture's lifetime.
    zave::testing::TempDataRoot root_;
};

}  // namespace

TEST_F(OrviloServerTest, RegistrationWritesOneSetOfKeysAndUnregistrationKeepsTheRoots)
{
    const std::string clsid = GuidToString(CLSID_Sampler);
    EXPECT_EQ(clsid, "{B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178}");
    // Registered twice: the second registration replaces the class key whole.
    CRegKey stale;
    // The fixture has already registered the server once. This stale subkey must be gone after the
    // next registration, which the zero subkey count of Programmable checks.
    ASSERT_EQ(stale.Create(HKEY_CLASSES_ROOT, (kClassKey + "\\Programmable\\Stale").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(zave::com::RegisterServerLibrary(ZAVE_ORVILO), S_OK);

    EXPECT_EQ(DefaultValue("Sampler.Sampler.1"), "Sampler Class");
    EXPECT_EQ(DefaultValue("Sampler.Sampler.1\\CLSID"), clsid);
    EXPECT_EQ(DefaultValue("Sampler.Sampler"), "Sampler Class");
    EXPECT_EQ(DefaultValue("Sampler.Sampler\\CurVer"), "Sampler.Sampler.1");
    EXPECT_EQ(DefaultValue(kClassKey), "Sampler Class");
    EXPECT_EQ(DefaultValue(kClassKey + "\\ProgID"), "Sampler.Sampler.1");
    EXPECT_EQ(DefaultValue(kClassKey + "\\VersionIndependentProgID"), "Sampler.Sampler");
    EXPECT_EQ(DefaultValue(kClassKey + "\\Programmable"), "<no value>");
    EXPECT_EQ(SubkeyCount(kClassKey + "\\Programmable"), 0);
    // Exactly four subkeys: ProgID, VersionIndependentProgID, Programmable and InprocServer32.
    EXPECT_EQ(SubkeyCount(kClassKey), 4);
    // The stored server path is canonical, so it is compared with the canonical form of the
    // library path.
    EXPECT_EQ(fs::path(DefaultValue(kClassKey + "\\InprocServer32")), fs::canonical(ZAVE_ORVILO));
    // Each ProgID key holds only its single subkey, CLSID or CurVer.
    EXPECT_EQ(SubkeyCount("Sampler.Sampler.1"), 1);
    EXPECT_EQ(SubkeyCount("Sampler.Sampler"), 1);
    EXPECT_EQ(DefaultValue(kTypeLibKey), "Orvilo 1.0 Type Library");
    EXPECT_EQ(fs::path(DefaultValue(kTypeLibKey + "\\409\\linux")), fs::canonical(ZAVE_ORVILO));

    // Unregistration removes the ProgID and class keys, but the shared CLSID root and the
    // type-library key must remain.
    ASSERT_EQ(zave::com::UnregisterServerLibrary(ZAVE_ORVILO), S_OK);
    for (const std::string& key : {std::string("Sampler.Sampler.1"), std::string("Sampler.Sampler"), kClassKey})
        EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_TRUE(KeyExists("CLSID"));
    EXPECT_TRUE(KeyExists(kTypeLibKey));
    EXPECT_EQ(zave::com::UnregisterServerLibrary(ZAVE_ORVILO), S_OK) << "nothing left to remove is no failure";
}

TEST_F(OrviloServerTest, TheLibraryCarriesTheTypeLibrary)
{
    // The type library is embedded as a text section of the shared object; each check looks for a
    // fragment of that text.
    const std::optional<std::string> text = ReadElfSection(ZAVE_ORVILO, "zave_typelib");
    ASSERT_TRUE(text.has_value());
    for (const char* part :
         {"uuid(39243871-CE47-11D1-89BF-C8D9E8CAB378)", "version(1.0)", "lcid(0x409)",
          "helpstring(\"Orvilo 1.0 Type Library\")", "library OrviloLib", "uuid(3924387E-CE47-11D1-89BF-C8D9E8CAB378)",
          "helpstring(\"ISampler Interface\")", "uuid(39243880-CE47-11D1-89BF-C8D9E8CAB378)",
          "helpstring(\"IEvent Interface\")", "uuid(B66AA49F-CA7F-11D1-89B1-E6E7B2D7B178)", "coclass Sampler",
          "[default, source] interface IEvent;", "signed char Connection;",
          "GetRawSampleBlock([in] unsigned int index, [out] short* pValues, [in] unsigned int nValues)",
          "LoadFromSavedData([in] short* data, [in] int data_len)", "Fire([in] unsigned int uTick)",
          "StateChange([in] int state)"})
        EXPECT_NE(text->find(part), std::string::npos) << part;
    // Slot order with its dispatch ids: EcgConfiguration (9) before LoadFromSavedData (8).
    std::size_t at = 0;
    // Each search starts where the previous match began, so the methods must appear in this order.
    // The event interface's ids start again at 1 after the sampler's.
    for (const char* method : {"id(1), helpstring(\"method BeginSampling\")", "id(2), helpstring(\"method EndSampling\")",
                               "id(3), helpstring(\"method GetSize\")", "id(4), helpstring(\"method GetSample\")",
                               "id(5), helpstring(\"method GetRawSampleBlock\")", "id(6), helpstring(\"method GetRTBlock\")",
                               "id(7), helpstring(\"method QRSDetected\")",
                               "id(9), helpstring(\"method EcgConfiguration\")",
                               "id(8), helpstring(\"method LoadFromSavedData\")", "id(1), helpstring(\"method Fire\")",
                               "id(2), helpstring(\"method EndOfSession\")", "id(3), helpstring(\"method DataLost\")",
                               "id(4), helpstring(\"method StateChange\")"}) {
        const std::size_t found = text->find(method, at);
        ASSERT_NE(found, std::string::npos) << method << " missing or out of order";
        at = found;
    }
}

TEST_F(OrviloServerTest, ASamplerMadeByClassIdRecordsAndIsReleasedWhileSampling)
{
    // With no object alive the server reports that it can unload; one live sampler must turn the
    // answer into S_FALSE.
    EXPECT_EQ(ServerCanUnloadNow(), S_OK);
    ComPtr<ISampler> sampler;
    ASSERT_EQ(CoCreateInstance(CLSID_Sampler, nullptr, CLSCTX_INPROC_SERVER, ISampler::iid, sampler.PutVoid()), S_OK);
    EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);

    auto sink = RecordingSink::Make();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(sampler.As(container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IEvent::iid, point.Put()), S_OK);
    DWORD cookie = 0;
    // Advise hooks the recording sink to the sampler's IEvent source, so Fire calls arrive in the
    // sink.
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    // Waits for ten Fire events. Tick i must equal 50 × i, so the expected ticks are 0, 50, 100
    // and onward.
    ASSERT_TRUE(WaitUntil([&] { return sink->FireCount() >= 10; }));
    const std::vector<UINT> ticks = sink->Ticks();
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ASSERT_EQ(ticks[i], 50 * i);

    // Released without EndSampling: the run ends with the object, and its worker soon after.
    point.Reset();
    container.Reset();
    sampler.Reset();
    EXPECT_TRUE(WaitUntil([] { return ServerCanUnloadNow() == S_OK; }));
}
