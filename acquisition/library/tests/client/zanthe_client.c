/* A client of libZanthe.so compiled on its own: it loads the library by path, looks up the
 * five exports by name, takes 3000 frames in blocks of 50 and stops the acquisition.
 * Usage: zanthe_client <path of libZanthe.so>. Exit status 0 when every check held. */

#include <zave/zanthe.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int failures = 0;

#define CHECK(condition, ...)                       \
    do {                                            \
        if (!(condition)) {                         \
            fprintf(stderr, "FAILED: " __VA_ARGS__); \
            fprintf(stderr, "\n");                  \
            ++failures;                             \
        }                                           \
    } while (0)

static double Seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void* Resolve(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (!symbol) {
        fprintf(stderr, "FAILED: no export %s\n", name);
        exit(1);
    }
    return symbol;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <libZanthe.so>\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "FAILED: %s\n", dlerror());
        return 1;
    }

    /* Object pointers to function pointers go through memcpy, as ISO C wants. */
    StartEcgAcqProc start;
    StopEcgAcqProc stop;
    GetSamplesProc getSamples;
    SetEcgConfigurationProc configure;
    SendQRSProc sendQrs;
    void* symbol;
    symbol = Resolve(library, "StartEcgAcq");
    memcpy(&start, &symbol, sizeof symbol);
    symbol = Resolve(library, "StopEcgAcq");
    memcpy(&stop, &symbol, sizeof symbol);
    symbol = Resolve(library, "GetSamples");
    memcpy(&getSamples, &symbol, sizeof symbol);
    symbol = Resolve(library, "SetEcgConfiguration");
    memcpy(&configure, &symbol, sizeof symbol);
    symbol = Resolve(library, "SendQRS");
    memcpy(&sendQrs, &symbol, sizeof symbol);

    static int16_t block[50 * ECG_FRAME_WORDS];
    CHECK(getSamples(block, 50, 5000) == NO_DEVICE, "no device before the start");

    CHECK(start() != 0, "StartEcgAcq");
    EcgConfig config = {0, 1, 1, 1}; /* 50 Hz notch, 0.15 Hz high-pass, artifact filter */
    CHECK(configure(&config) != 0, "SetEcgConfiguration with valid fields");
    EcgConfig invalid = {0, 3, 1, 1};
    CHECK(configure(&invalid) == 0, "SetEcgConfiguration rejects LineFilter 3");
    CHECK(configure(&config) != 0, "SetEcgConfiguration again");
    CHECK(sendQrs() != 0, "SendQRS");

    const double begin = Seconds();
    int previous[15] = {0};
    int largestStep = 0;
    for (int b = 0; b < 60; ++b) {
        /* The limit only keeps a broken library from hanging the client; a loaded machine may
         * make a block late, and a late block is still no loss. */
        const int result = getSamples(block, 50, 5000);
        CHECK(result == SAMPLES_OK, "block %d answered %d", b, result);
        for (int f = 0; f < 50; ++f) {
            const int16_t* frame = block + f * ECG_FRAME_WORDS;
            CHECK(frame[15] == 0, "word 15 of frame %d is %d", b * 50 + f, frame[15]);
            for (int w = 0; w < 15; ++w) {
                const int step = abs(frame[w] - previous[w]);
                if ((b > 0 || f > 0) && step > largestStep)
                    largestStep = step;
                previous[w] = frame[w];
            }
        }
    }
    const double elapsed = Seconds() - begin;
    printf("3000 frames in %.3f s, largest step between frames %d uV\n", elapsed, largestStep);
    /* Frames come at 1000 a second, not faster; every block answered SAMPLES_OK, so none was lost. */
    CHECK(elapsed > 2.85, "3000 frames came faster than real time (%.3f s)", elapsed);
    CHECK(largestStep < 500, "a jump of %d uV between frames", largestStep);

    CHECK(stop() != 0, "StopEcgAcq");
    CHECK(getSamples(block, 50, 5000) == NO_DEVICE, "no device after the stop");

    dlclose(library);
    return failures == 0 ? 0 : 1;
}
