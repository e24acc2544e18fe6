#include "zave/zanthe/ecg_pipeline.h"

#include "zave/zanthe/waveform.h"

#include <algorithm>
#include <cmath>

namespace zave::acquisition {

namespace {

// Wander amplitude of each channel, millivolts.
constexpr double kWanderAmplitude[kSignalChannels] = {
    0.58366621587877, -0.12562171021268, 0.55110934327895, -0.61895217330202,
    -0.2059846148962, 0.43843309622526,  -0.68619417907471, -0.50555276526027,
};
// pi / 10000: one wander period in 20,000 frames.
constexpr double kWanderStep = 0.00031415926535897904;

// The offset left by a high-pass change decays per frame by this factor until it is within
// the threshold, where it is kept as it is.
constexpr double kOffsetDecay = 0.999686078;
constexpr double kOffsetThreshold = 0.00025;

std::int16_t ToWord(double millivolts)
{
    const double microvolts = std::trunc(millivolts * 1000.0);
    return static_cast<std::int16_t>(std::clamp(microvolts, -32768.0, 32767.0));
}

}  // namespace

EcgPipeline CreateEcgPipeline()
{
    EcgPipeline pipeline{};
    pipeline.highPass = CreateHighPassFilter();
    pipeline.mains = CreateMainsFilter();
    pipeline.artifact = CreateArtifactFilter();
    return pipeline;
}

void ResetForStart(EcgPipeline& pipeline)
{
    pipeline.highPass.coefficients = HighPassCoefficients(0);
    ResetSection(pipeline.highPass.state);
    ResetMainsFilter(pipeline.mains);
    ResetSection(pipeline.artifact.state);
}

void PlayBack(EcgPipeline& pipeline, double raw[kSignalChannels])
{
    const double phase = std::sin(pipeline.wanderStep * kWanderStep);
    const double* row = kWaveform[pipeline.row];
    for (int c = 0; c < kSignalChannels; ++c)
        raw[c] = row[c] + kWanderAmplitude[c] * phase;
    pipeline.row = (pipeline.row + 1) % kWaveformRows;
    pipeline.wanderStep = (pipeline.wanderStep + 1) % kWanderPeriod;
}

void ProduceFrame(EcgPipeline& pipeline, Frame& frame)
{
    double raw[kSignalChannels];
    PlayBack(pipeline, raw);

    double v[kSignalChannels];
    for (int c = 0; c < kSignalChannels; ++c) {
        v[c] = raw[c] - pipeline.offset[c];
        if (pipeline.offset[c] > kOffsetThreshold || pipeline.offset[c] < -kOffsetThreshold)
            pipeline.offset[c] *= kOffsetDecay;
    }

    HighPassFilter& highPass = pipeline.highPass;
    RunSection(highPass.coefficients, highPass.state, v);
    if (highPass.changePending) {
        // This frame keeps the old filter's output. The new filter starts from rest on an input
        // shifted to continue from that output; the shift then decays away.
        highPass.changePending = false;
        highPass.coefficients = HighPassCoefficients(highPass.pendingChoice);
        ResetSection(highPass.state);
        for (int c = 0; c < kSignalChannels; ++c)
            pipeline.offset[c] = raw[c] - v[c];
    }

    RunMainsFilter(pipeline.mains, v);
    RunArtifactFilter(pipeline.artifact, v);
    DeriveLeads(v, frame);
}

void DeriveLeads(const double a[kSignalChannels], Frame& frame)
{
    const double leads[15] = {
        a[0],                 // I
        a[1],                 // II
        a[1] - a[0],          // III
        -0.5 * (a[0] + a[1]), // aVR
        a[0] - 0.5 * a[1],    // aVL
        a[1] - 0.5 * a[0],    // aVF
        a[2],                 // V1
        a[2] - a[3],          // V2
        a[4],                 // V3
        a[4] - a[5],          // V4
        a[6],                 // V5
        a[6] - a[7],          // V6
        a[3],
        a[5],
        a[7],
    };
    for (int i = 0; i < 15; ++i)
        frame.words[i] = ToWord(leads[i]);
    frame.words[15] = 0;
}

bool SetHighPass(EcgPipeline& pipeline, int choice)
{
    return SetHighPass(pipeline.highPass, choice);
}

bool SetArtifactFilter(EcgPipeline& pipeline, int choice)
{
    return SetArtifactFilter(pipeline.artifact, choice);
}

bool SetMainsFilter(EcgPipeline& pipeline, int choice)
{
    return SetMainsFilter(pipeline.mains, choice);
}

}  // namespace zave::acquisition
