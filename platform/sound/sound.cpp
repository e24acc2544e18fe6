/*
 * Plays the program's embedded wave resources and generated tones through a replaceable Player
 * held in one mutex-guarded slot. The default QtPlayer turns a request into 16- or 8-bit PCM,
 * copies it into a QByteArray and posts the start to the application's event loop with a queued
 * invocation. There StartPcm loads an output library by dlopen on first use and hands it the
 * samples. ParseWave walks the RIFF chunks of a resource and checks the format before any data is
 * used.
 */
#include "zave/sound.h"

#include <QByteArray>
#include <QCoreApplication>

#include <dlfcn.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace zave::sound::resources {
// One entry of the embedded resource table; WaveResource matches path against "<id>.wav".
struct EmbeddedFile {
    const char* path;
    const unsigned char* data;
    std::size_t size;
};
extern const EmbeddedFile kFiles[];
extern const std::size_t kFileCount;
}  // namespace zave::sound::resources

namespace zave::sound {

namespace {

// The top byte is widened to 32 bits before its shift, so bytes at or above 0x80 do not overflow
// an int.
std::uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// The audio output library, loaded on the first sound (on the main thread) from the folder of
// the code that calls it; null when it cannot be loaded, and then nothing plays.
using StartPcmFn = void (*)(int channels, int sampleRate, int bitsPerSample, const unsigned char* data,
                            std::size_t size);
constexpr const char* kOutputLibrary = "libzave_sound_output.so";

// Looks first beside the binary that holds this code: dladdr gives that file, and the library name
// is put after its last slash. Failing that, it falls back to the loader's normal search. The
// result is null if neither load works or the symbol is absent.
StartPcmFn LoadOutput()
{
    void* handle = nullptr;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&LoadOutput), &self) != 0 && self.dli_fname) {
        std::string path = self.dli_fname;
        const std::size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kOutputLibrary;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle)
        handle = dlopen(kOutputLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return reinterpret_cast<StartPcmFn>(dlsym(handle, "zave_sound_start_pcm"));
}

void StartPcm(int channels, int sampleRate, int bitsPerSample, const QByteArray& pcm)
{
    // A function-local static loads once, on the first sound, and a failed load is not tried
    // again.
    static const StartPcmFn start = LoadOutput();
    if (start)
        start(channels, sampleRate, bitsPerSample, reinterpret_cast<const unsigned char*>(pcm.constData()),
              std::size_t(pcm.size()));
}

// The queued call runs fn later in the thread of the application object's event loop; with no
// application, fn is dropped silently.
void OnMainThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

class QtPlayer final : public Player {
public:
    void PlayWave(unsigned id) override
    {
        const std::optional<PcmWave> wave = ParseWave(WaveResource(id));
        if (!wave)
            return;
        QByteArray pcm(reinterpret_cast<const char*>(wave->data.data()), qsizetype(wave->data.size()));
        // The format fields and the QByteArray are captured by value, so the posted call holds its
        // own samples after PlayWave returns.
        OnMainThread([channels = wave->channels, rate = wave->sampleRate, bits = wave->bitsPerSample, pcm] {
            StartPcm(channels, rate, bits, pcm);
        });
    }

    // Makes mono 16-bit samples at 22050 Hz with amplitude 16000. For the speaker beep, 1200 Hz
    // for 40 ms gives n = 22050 * 40 / 1000 = 882 samples, or 1764 bytes. Durations over 10 s are
    // refused, which keeps kRate * durationMs well inside an int.
    void PlayTone(int frequency, int durationMs) override
    {
        constexpr int kRate = 22050;
        if (frequency <= 0 || durationMs <= 0 || durationMs > 10000)
            return;
        const int n = kRate * durationMs / 1000;
        QByteArray pcm(qsizetype(n) * 2, Qt::Uninitialized);
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<std::int16_t>(std::lround(std::sin(2.0 * M_PI * frequency * i / kRate) * 16000.0));
            std::memcpy(pcm.data() + 2 * i, &v, 2);
        }
        OnMainThread([pcm] { StartPcm(1, kRate, 16, pcm); });
    }
};

std::mutex g_PlayerLock;
std::shared_ptr<Player>& PlayerSlot()
{
    // Created on first use; every read or change goes through g_PlayerLock.
    static std::shared_ptr<Player> player = std::make_shared<QtPlayer>();
    return player;
}

}  // namespace

std::shared_ptr<Player> CurrentPlayer()
{
    std::lock_guard lock(g_PlayerLock);
    return PlayerSlot();
}

std::shared_ptr<Player> SetPlayer(std::shared_ptr<Player> player)
{
    // The replacement is built before the lock is taken; the swap leaves the old player in
    // `player`, which is returned.
    if (!player)
        player = std::make_shared<QtPlayer>();
    std::lock_guard lock(g_PlayerLock);
    std::swap(PlayerSlot(), player);
    return player;
}

// The player is called outside the lock: a player may take its own.
void PlayWave(unsigned id) { CurrentPlayer()->PlayWave(id); }
void PlaySpeakerBeep() { CurrentPlayer()->PlayTone(kSpeakerToneHz, kSpeakerToneMs); }

// Linear search by name, e.g. kQrsBeepWave gives "245.wav"; the span points into the embedded data
// and is empty when no entry matches.
std::span<const unsigned char> WaveResource(unsigned id)
{
    const std::string name = std::to_string(id) + ".wav";
    for (std::size_t i = 0; i < resources::kFileCount; ++i)
        if (name == resources::kFiles[i].path)
            return {resources::kFiles[i].data, resources::kFiles[i].size};
    return {};
}

// After the 12-byte header, each chunk is an 8-byte id and size followed by its body. Chunks other
// than "fmt " and "data" are skipped, and "data" before "fmt " is refused. The loop ends with
// nothing once fewer than 8 bytes remain.
std::optional<PcmWave> ParseWave(std::span<const unsigned char> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<PcmWave> wave;
    bool haveFormat = false;
    int blockAlign = 0;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const unsigned char* chunk = bytes.data() + at;
        const std::uint32_t size = Le32(chunk + 4);
        const std::size_t room = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > room)
                return std::nullopt;
            PcmWave format;
            const int tag = Le16(chunk + 8);
            format.channels = Le16(chunk + 10);
            format.sampleRate = int(Le32(chunk + 12));
            blockAlign = Le16(chunk + 20);
            format.bitsPerSample = Le16(chunk + 22);
            // blockAlign must equal channels * bits / 8, so it is at least 1 and the division by
            // it below is well defined.
            if (tag != 1 || format.channels < 1 || format.channels > 2 ||
                (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.sampleRate < 1000 ||
                format.sampleRate > 192000 || blockAlign != format.channels * format.bitsPerSample / 8)
                return std::nullopt;
            wave = format;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return std::nullopt;
            // Unlike other chunks, a data size past the end is cut to the bytes present and then
            // to whole frames: with stereo 16-bit (blockAlign 4) and 1003 bytes, 1000 are kept.
            const std::size_t length = std::min<std::size_t>(size, room);
            wave->data = bytes.subspan(at + 8, length - length % std::size_t(blockAlign));
            return wave;
        }
        if (size > room)
            return std::nullopt;
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

}  // namespace zave::sound
