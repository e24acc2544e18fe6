#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <link.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zave::sound;

namespace {

std::vector<unsigned char> Bytes(std::span<const unsigned char> s) { return {s.begin(), s.end()}; }

void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Whether a shared library whose file name contains `name` is loaded in this process.
bool Loaded(const char* name)
{
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::string(info->dlpi_name).find(s->name) != std::string::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// Taken before main(), before any test has played a sound.
const bool g_MultimediaAtStart = Loaded("libQt6Multimedia");

}  // namespace

TEST(SoundResources, BothWavesAreShortPcmTones)
{
    for (unsigned id : {kQrsBeepWave, kAlarmWave}) {
        const std::optional<PcmWave> wave = ParseWave(WaveResource(id));
        ASSERT_TRUE(wave) << id;
        EXPECT_EQ(wave->channels, 1);
        EXPECT_EQ(wave->bitsPerSample, 16);
        EXPECT_EQ(wave->sampleRate, 22050);
        EXPECT_GT(wave->data.size(), 1000u);
        EXPECT_LT(wave->data.size(), 22050u);  // well under half a second
    }
    EXPECT_TRUE(WaveResource(246).empty());
}

// The header of the QRS beep file: RIFF(0) size(4) WAVE(8) "fmt "(12) 16(16) tag(20)
// channels(22) rate(24) byte rate(28) align(32) bits(34) "data"(36) size(40) samples(44).
TEST(SoundResources, DamagedWaveFilesGiveNothing)
{
    const std::vector<unsigned char> good = Bytes(WaveResource(kQrsBeepWave));
    ASSERT_GT(good.size(), 44u);
    struct Case {
        const char* what;
        void (*damage)(std::vector<unsigned char>&);
    };
    const Case cases[] = {
        {"not RIFF", [](auto& b) { b[0] = 'X'; }},
        {"only the RIFF header", [](auto& b) { b.resize(12); }},
        {"header cut inside fmt", [](auto& b) { b.resize(30); }},
        {"fmt chunk longer than the file", [](auto& b) { Put32(b, 16, 0x7FFFFFF0); }},
        {"not PCM", [](auto& b) { b[20] = 3; }},
        {"three channels", [](auto& b) { b[22] = 3; }},
        {"24 bits", [](auto& b) { b[34] = 24; }},
        {"sample rate 0", [](auto& b) { Put32(b, 24, 0); }},
        {"block size disagreeing", [](auto& b) { b[32] = 7; }},
        {"data before fmt", [](auto& b) { std::memcpy(b.data() + 12, "data", 4); }},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        c.damage(bad);
        EXPECT_FALSE(ParseWave(bad)) << c.what;
    }
    // A data chunk claiming more than the file holds keeps what is there, in whole frames.
    std::vector<unsigned char> longer = good;
    Put32(longer, 40, 0x7FFFFFF0);
    longer.pop_back();
    const std::optional<PcmWave> cut = ParseWave(longer);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->data.size(), (good.size() - 44 - 1) / 2 * 2);
}

TEST(SoundPlayer, ARecordingPlayerTakesTheCallsAndTheProgramsComesBack)
{
    auto recorder = std::make_shared<RecordingPlayer>();
    std::shared_ptr<Player> previous = SetPlayer(recorder);
    PlayWave(kAlarmWave);
    PlaySpeakerBeep();
    EXPECT_EQ(recorder->Sounds(),
              (std::vector<RecordingPlayer::Played>{{false, kAlarmWave, 0, 0}, {true, 0, kSpeakerToneHz, kSpeakerToneMs}}));
    SetPlayer(nullptr);
    PlayWave(kAlarmWave);
    EXPECT_EQ(recorder->Count(), 2u);
    EXPECT_NE(CurrentPlayer(), recorder);
    (void)previous;
}

// Whatever audio this machine has (often none), playing returns at once and fails nothing.
TEST(SoundPlayer, TheProgramsPlayerNeverFails)
{
    SetPlayer(nullptr);
    PlayWave(kQrsBeepWave);
    PlayWave(kAlarmWave);
    PlayWave(9999);
    PlaySpeakerBeep();
    CurrentPlayer()->PlayTone(-5, 100);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    SUCCEED();
}

// The audio output (Qt Multimedia) is not part of the start: its library comes in with the
// first sound played by the program's player.
TEST(SoundPlayer, TheAudioOutputIsLoadedWithTheFirstSound)
{
    EXPECT_FALSE(g_MultimediaAtStart);
    SetPlayer(nullptr);
    PlayWave(kQrsBeepWave);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(Loaded("libzave_sound_output.so"));
    EXPECT_TRUE(Loaded("libQt6Multimedia"));
}
