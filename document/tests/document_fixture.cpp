/*
 * Gives each document test its environment: construction loads the English resource library, and
 * destruction drops the document before clearing that library. Document() builds a TestDocument
 * lazily, and NewStudy asserts the document's new-study step. SetSetting writes named string or
 * DWORD values under the general settings key. RegisterSampler registers the sampler server
 * library from the program directory.
 */
#include "zave/testing/document/document_fixture.h"

#include "zave/com/runtime.h"
#include "zave/core/settings.h"
#include "zave/paths.h"
#include "zave/resources.h"

namespace document_test {

DocumentFixture::DocumentFixture()
{
    auto loaded = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
    EXPECT_TRUE(loaded.library) << loaded.error;
    zave::resources::SetResourceLibrary(loaded.library);
}

DocumentFixture::~DocumentFixture()
{
    document.reset();
    zave::resources::SetResourceLibrary(nullptr);
}

void DocumentFixture::RegisterSampler()
{
    std::string message;
    ASSERT_TRUE(SUCCEEDED(zave::com::EnsureServerRegistered(CLSID_Sampler,
                                                             zave::paths::ProgramDir() / "libOrvilo.so", &message)))
        << message;
}

void DocumentFixture::SetSetting(const char* name, const char* text)
{
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
    key.SetStringValue(name, text);
}

void DocumentFixture::SetSetting(const char* name, DWORD value)
{
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
    key.SetDWORDValue(name, value);
}

TestDocument& DocumentFixture::Document()
{
    // Created only on the first call, so a document a derived fixture placed first, such as a
    // SamplingDocument, is kept.
    if (!document)
        document = std::make_unique<TestDocument>();
    return *document;
}

void DocumentFixture::NewStudy() { ASSERT_TRUE(Document().OnNewDocument()); }

}  // namespace document_test
