// The image file the sampler keeps open, and the error file written when it cannot be opened.
#include "zave/sampler/image_file.h"
#include "sampler_fixture.h"
#include "zave/paths.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using zave::com::ComPtr;

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string because the stream
// iterators end at once.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::ofstream opens in its default truncating mode, so the file holds exactly `bytes`
// afterwards.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// ImageErrorText answers a fixed 255-byte text, so each expected message is filled with zero bytes
// to that length and compared whole; resize would also cut a longer text to 255.
std::string Padded(std::string text)
{
    text.resize(255, '\0');
    return text;
}

}  // namespace

TEST(ImageErrorText, IsTheWindowsLatin1MessageInTwoHundredFiftyFiveBytes)
{
    struct Case {
        int error;
        std::string expected;
    };
    // Every message starts with this head, and each reason brings its own leading space, so two
    // spaces follow the colon; EIO expects the head alone, with nothing after it.
    const std::string head = "No pudo abrirse el archivo imagen (c:\\zave\\temp\\image.dat).\nRaz\xF3n: ";
    const Case cases[] = {
        {ENOENT, head + " No pudo encontrarse el path o el archivo especificado.\n"},
        {EACCES, head + " No tiene permiso de acceso al archivo.\n"},
        {EEXIST, head + " El archivo ya existe.\n"},
        {EINVAL, head + " Los argumentos pasados son inv\xE1lidos.\n"},
        {EMFILE, head + " No hay recursos para abrir m\xE1s archivos.\n"},
        {EIO, head},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zave::sampler::ImageErrorText("c:\\zave\\temp\\image.dat", c.error), Padded(c.expected)) << c.error;

    // A long path leaves no room for the reason; the text keeps its terminating zero.
    const std::string path = "c:\\" + std::string(300, 'a');
    // Traced: the 35-byte prefix leaves 255 - 35 - 1 = 219 bytes for the path, and byte 254 stays
    // zero, so neither the closing parenthesis nor the reason fits.
    const std::string text = zave::sampler::ImageErrorText(path, ENOENT);
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 35), "No pudo abrirse el archivo imagen (");
    EXPECT_EQ(text.substr(35, 219), path.substr(0, 219));
    EXPECT_EQ(text[254], '\0');
}

TEST_F(SamplerTest, AnImageFileThatCannotBeOpenedIsReportedInTheErrorFile)
{
    SetSetting("Image", "c:\\missing\\image.dat");
    const fs::path errorFile = zave::paths::MapWindowsPath("c:\\err_dump.txt");
    fs::create_directories(errorFile.parent_path());
    // Filling the file with 400 x's first makes truncation visible: the expected content is the
    // 257-byte message followed by the 143 untouched x's.
    WriteFile(errorFile, std::string(400, 'x'));  // the file is overwritten from its start, not truncated

    ComPtr<ISampler> sampler = MakeSampler();
    ASSERT_EQ(sampler->BeginSampling(), S_OK);  // sampling goes on

    std::string expected = Padded(
        "No pudo abrirse el archivo imagen (c:\\missing\\image.dat).\nRaz\xF3n:  No pudo encontrarse el path o el "
        "archivo especificado.\n");
    // The written file has CRLF line ends; find hits the newline after the path line and rfind the
    // one after the reason, adding 2 bytes to the 255.
    expected.replace(expected.find('\n'), 1, "\r\n");
    expected.replace(expected.rfind('\n'), 1, "\r\n");
    expected += std::string(400 - expected.size(), 'x');
    EXPECT_EQ(ReadFile(errorFile), expected);
    EXPECT_EQ(sampler->EndSampling(), S_OK);
}

TEST_F(SamplerTest, TheImageFileIsOpenedOnceAndIsTemporaryWhenDeleteIsSet)
{
    // The same scenario runs with Delete off and on, each time on a fresh sampler, because the
    // fixture sets Delete to 1 by default.
    for (const DWORD temporary : {0u, 1u}) {
        SCOPED_TRACE(temporary);
        SetSetting("Image", "c:\\img\\image.dat");
        SetSetting("Delete", temporary);
        const fs::path image = zave::paths::MapWindowsPath("c:\\img\\image.dat");
        fs::create_directories(image.parent_path());
        WriteFile(image, "old recording");

        ComPtr<ISampler> sampler = MakeSampler();
        // Making the sampler leaves the old file in place; the image is opened only by
        // BeginSampling.
        EXPECT_TRUE(fs::exists(image)) << "the object does not open the file before sampling";
        ASSERT_EQ(sampler->BeginSampling(), S_OK);
        if (temporary) {
            EXPECT_FALSE(fs::exists(image));
        } else {
            // With Delete off the file is opened with truncation and stays on disk; writing "kept"
            // then shows whether a second run truncates it again.
            EXPECT_EQ(ReadFile(image), "");  // truncated
            WriteFile(image, "kept");
        }
        EXPECT_EQ(sampler->EndSampling(), S_OK);
        ASSERT_EQ(sampler->BeginSampling(), S_OK);
        EXPECT_EQ(sampler->EndSampling(), S_OK);
        if (!temporary) {
            EXPECT_EQ(ReadFile(image), "kept") << "a second run opened the file again";
        }
        sampler.Reset();
        // With Delete on, the file vanished at BeginSampling and is still gone after release; with
        // it off, it remains. No error file appears because both opens succeeded.
        EXPECT_EQ(fs::exists(image), !temporary);
        EXPECT_FALSE(fs::exists(zave::paths::MapWindowsPath("c:\\err_dump.txt")));
    }
}
