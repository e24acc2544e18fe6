/*
 * Implements the shared exercise-test helpers. Byte builders spell archive records in
 * little-endian order. A fixture gives each test fresh settings and the English resource library.
 * A host double records stage changes and dialog templates. FakeHost hands out ScriptedDialogs in
 * the order answers were queued with Answer, and serves clock readings from a list set with
 * SetClock under a mutex, because another thread also reads it.
 */
#include "fixtures.h"

#include "zave/core/settings.h"
#include "zave/resources.h"

namespace exercise_test {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) {
        // Each int keeps only its low eight bits, so callers pass values from 0 to 255.
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

std::string Dword(std::uint32_t value)
{
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    return Bytes({static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF), static_cast<int>(value >> 24)});
}

std::string Text(const std::string& text)
{
    // The length is a single byte, so this spells short strings; Text("MET") is 03 'M' 'E' 'T'.
    return Bytes({static_cast<int>(text.size())}) + text;
}

std::string NewClass(const std::string& name)
{
    // After the two 0xFF bytes come schema 1 as a 16-bit word and the name's length as a 16-bit
    // word whose high byte is zero.
    return Bytes({0xFF, 0xFF, 1, 0, static_cast<int>(name.size()), 0}) + name;
}

std::string ClassRef(int index)
{
    // One 16-bit word with the archive index in its low byte and the high bit set; ClassRef(1) is
    // 01 80.
    return Bytes({index, 0x80});
}

std::string Store(const zave::CObject& object)
{
    zave::MemoryStream stream;
    zave::CArchive ar(stream, zave::CArchive::store);
    ar.WriteObject(&object);
    // The archive is closed before the stream's bytes are taken, so everything it wrote is in
    // them.
    ar.Close();
    return stream.Bytes();
}

void FirstRun::SetUp()
{
    // An ASSERT that fails here stops the test before its body runs; TearDown undoes these steps
    // in reverse order.
    zave::registry::ResetForTests();
    ASSERT_EQ(settings.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    auto english = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
    ASSERT_NE(english.library, nullptr) << english.error;
    zave::resources::SetResourceLibrary(english.library);
}

void FirstRun::TearDown()
{
    zave::resources::SetResourceLibrary(nullptr);
    settings.Close();
    zave::registry::ResetForTests();
}

void FirstRun::SetDword(const char* name, DWORD value)
{
    ASSERT_EQ(settings.SetDWORDValue(name, value), ERROR_SUCCESS) << name;
}

void FirstRun::SetString(const char* name, const char* value)
{
    ASSERT_EQ(settings.SetStringValue(name, value), ERROR_SUCCESS) << name;
}

void FirstRun::DeleteValue(const char* name)
{
    ASSERT_EQ(settings.DeleteValue(name), ERROR_SUCCESS) << name;
}

int ScriptedDialog::DoModal()
{
    if (whileOpen_) {
        whileOpen_();
    }
    // A nonzero result passed to EndDialog while the dialog was open wins over the scripted
    // answer; zero counts as not ended.
    return ended_ ? ended_ : answer_;
}

int FakeHost::GetDisplayedSamples()
{
    const std::lock_guard lock(clockMutex_);
    // clock_ is never empty: it starts as {0}, and SetClock adds a 0 to an empty list. The last
    // value is kept, so after SetClock({5000, 305000}) reads give 5000, 305000, 305000, and so on.
    const int value = clock_.front();
    if (clock_.size() > 1) {
        clock_.pop_front();
    }
    return value;
}

void FakeHost::SetClock(std::vector<int> samples)
{
    const std::lock_guard lock(clockMutex_);
    clock_.assign(samples.begin(), samples.end());
    if (clock_.empty()) {
        clock_.push_back(0);
    }
}

std::unique_ptr<zave::exercise::NextStageDialog> FakeHost::CreateNextStageDlg(UINT templateId)
{
    dialogTemplates.push_back(templateId);
    // Once the queued answers run out, each further dialog answers Cancel.
    if (answers_.empty()) {
        return std::make_unique<ScriptedDialog>(zave::exercise::kDialogCancel, nullptr);
    }
    Answered next = std::move(answers_.front());
    answers_.pop_front();
    return std::make_unique<ScriptedDialog>(next.answer, std::move(next.whileOpen));
}

void FakeHost::Answer(int answer, std::function<void()> whileOpen)
{
    answers_.push_back({answer, std::move(whileOpen)});
}

}  // namespace exercise_test
