/* The acquisition library's C interface: five undecorated exports of libZanthe.so and the
 * configuration record they share with the sampler server and the program. Usable from C and
 * C++; a client may link the library or dlopen it and look the names up with dlsym. */
#ifndef ZAVE_ZANTHE_H
#define ZAVE_ZANTHE_H

#include <stddef.h>
#include <stdint.h>

#if defined(ZANTHE_BUILDING_LIBRARY)
#define ZANTHE_API __attribute__((visibility("default")))
#else
#define ZANTHE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The exports' boolean: one byte, 0 is false and anything else true. */
typedef uint8_t EcgBool;

/* Acquisition configuration, 16 bytes: Connection is a signed byte padded to four and is not
 * read by the library. LineFilter: 0 off, 1 mains notch at 50 Hz, 2 at 60 Hz. HighPass: 0, 1, 2
 * for 0.05, 0.15, 0.5 Hz. Artifact: 0 off, 1 the 27 Hz low-pass. */
typedef struct EcgConfig {
    int8_t Connection;
    int32_t LineFilter;
    int32_t HighPass;
    int32_t Artifact;
} EcgConfig;

#ifdef __cplusplus
static_assert(sizeof(EcgConfig) == 16, "EcgConfig is 16 bytes");
static_assert(offsetof(EcgConfig, LineFilter) == 4 && offsetof(EcgConfig, HighPass) == 8 &&
                  offsetof(EcgConfig, Artifact) == 12,
              "EcgConfig fields sit at 0, 4, 8 and 12");
#else
_Static_assert(sizeof(EcgConfig) == 16, "EcgConfig is 16 bytes");
_Static_assert(offsetof(EcgConfig, LineFilter) == 4 && offsetof(EcgConfig, HighPass) == 8 &&
                   offsetof(EcgConfig, Artifact) == 12,
               "EcgConfig fields sit at 0, 4, 8 and 12");
#endif

/* Results of GetSamples. */
enum {
    SAMPLES_OK = 0, /* the frames were copied */
    DATALOST = 37,  /* the frames were copied; older frames were dropped since the last call */
    TIMEOUT = 258,  /* nothing arrived in time; nothing was copied and the request is withdrawn */
    NO_DEVICE = -1  /* the acquisition is not running */
};

/* A frame is 16 signed 16-bit words: words 0 to 14 are the leads I, II, III, aVR, aVL, aVF,
 * V1 to V6 and three further channels in microvolts, word 15 is 0. 1000 frames a second. */
enum { ECG_FRAME_WORDS = 16 };

/* Starts the producer; true once it runs (within 500 ms). Resets the filters to high-pass
 * 0.05 Hz, artifact filter off and mains filter off, so configure after starting. */
ZANTHE_API EcgBool StartEcgAcq(void);
/* Stops the producer, waiting for it at most 500 ms; always true. */
ZANTHE_API EcgBool StopEcgAcq(void);
/* Copies `frames` frames (frames x 16 words) to `destination` once they are available, waiting
 * at most timeoutMs; returns SAMPLES_OK, DATALOST, TIMEOUT or NO_DEVICE. One caller at a time. */
ZANTHE_API int GetSamples(int16_t* destination, int frames, uint32_t timeoutMs);
/* Applies HighPass, then Artifact, then LineFilter; false at the first invalid field, keeping
 * those applied before it. */
ZANTHE_API EcgBool SetEcgConfiguration(const EcgConfig* config);
/* Accepts a detected QRS; does nothing. Always true. */
ZANTHE_API EcgBool SendQRS(void);

/* Pointer types for clients that look the exports up at run time. */
typedef EcgBool (*StartEcgAcqProc)(void);
typedef EcgBool (*StopEcgAcqProc)(void);
typedef int (*GetSamplesProc)(int16_t* destination, int frames, uint32_t timeoutMs);
typedef EcgBool (*SetEcgConfigurationProc)(const EcgConfig* config);
typedef EcgBool (*SendQRSProc)(void);

#ifdef __cplusplus
}
#endif

#endif
