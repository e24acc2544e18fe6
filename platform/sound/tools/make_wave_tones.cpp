// Writes the program's two sound resources as PCM WAVE files (mono, 16 bits, 22050 Hz):
// 245.wav, the QRS beep, a short 1000 Hz blip; 248.wav, the alarm, two falling tones.
// Usage: make_wave_tones <output folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Tone {
    double frequency;  // Hz
    int ms;
};

// Each tone fades in and out over 5 ms so it starts and ends without a click.
std::vector<std::int16_t> Render(const std::vector<Tone>& tones, double level)
{
    std::vector<std::int16_t> samples;
    for (const Tone& tone : tones) {
        const int n = kRate * tone.ms / 1000;
        const int fade = kRate * 5 / 1000;
        for (int i = 0; i < n; ++i) {
            double envelope = 1.0;
            if (i < fade)
                envelope = double(i) / fade;
            else if (n - i < fade)
                envelope = double(n - i) / fade;
            const double v = std::sin(2.0 * M_PI * tone.frequency * i / kRate) * envelope * level;
            samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0)));
        }
    }
    return samples;
}

void Put32(std::ofstream& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(std::ofstream& out, std::uint16_t v)
{
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
}

bool Write(const std::string& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (std::int16_t s : samples)
        Put16(out, static_cast<std::uint16_t>(s));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_wave_tones <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Write(folder + "/245.wav", Render({{1000, 60}}, 0.6)) &&
                    Write(folder + "/248.wav", Render({{880, 150}, {660, 150}}, 0.8));
    return ok ? 0 : 1;
}
