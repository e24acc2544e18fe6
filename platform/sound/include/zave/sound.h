#pragma once
// Sound: the program's wave resources and short speaker tones, played asynchronously. Every
// call returns at once from any thread; the sound itself is started on the main thread's event
// loop. Without an application, an audio output or a format the output takes, nothing plays
// and nothing is reported: a missing sound never stops the program.
//
// The player can be replaced (a test puts its own in its place).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zave::sound {

// The wave resources of the program.
inline constexpr unsigned kQrsBeepWave = 245;
inline constexpr unsigned kAlarmWave = 248;

// The speaker tone of a QRS beep with the PC speaker chosen.
inline constexpr int kSpeakerToneHz = 1200;
inline constexpr int kSpeakerToneMs = 40;

class Player {
public:
    virtual ~Player() = default;
    // Starts the wave resource `id`; an unknown id plays nothing.
    virtual void PlayWave(unsigned id) = 0;
    // Starts a sine tone of `frequency` Hz lasting `durationMs`.
    virtual void PlayTone(int frequency, int durationMs) = 0;
};

// The current player's calls.
void PlayWave(unsigned id);
void PlaySpeakerBeep();

// Puts `player` in place of the current one and returns the one it replaced; a null player
// brings back the program's own (Qt Multimedia, in a library loaded on the first sound).
std::shared_ptr<Player> SetPlayer(std::shared_ptr<Player> player);
std::shared_ptr<Player> CurrentPlayer();

// The bytes of a wave resource; empty for an unknown id.
std::span<const unsigned char> WaveResource(unsigned id);

// A PCM wave file, checked: RIFF/WAVE with a "fmt " chunk of format 1 (PCM), 1 or 2 channels,
// 8 or 16 bits, a sample rate from 1000 to 192000 Hz, and a "data" chunk inside the file
// (cut to whole frames). Anything else gives nothing.
struct PcmWave {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::span<const unsigned char> data;
};
std::optional<PcmWave> ParseWave(std::span<const unsigned char> bytes);

}  // namespace zave::sound
