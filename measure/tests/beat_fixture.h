#pragma once
// A hand-made 12-lead beat for the measurement tests: flat samples with chosen values at
// chosen points, so each measurement's expected value can be read off the fixture.

#include "lead_points.h"
#include "wave_measurements.h"
#include "zave/peltrix.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace zave::measure::fixtures {

class HandMadeBeat {
public:
    explicit HandMadeBeat(int length = 1000) : length_(length)
    {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            samples_[lead].assign(length, 0.0f);
            leads_[lead].samples = samples_[lead].data();
            leads_[lead].baseline = 10;
        }
    }

    // Moving keeps the sample buffers where the records point; a copy would not.
    HandMadeBeat(HandMadeBeat&&) = default;
    HandMadeBeat(const HandMadeBeat&) = delete;
    HandMadeBeat& operator=(const HandMadeBeat&) = delete;

    // Places point k of a lead at an index with a sample value, and marks it present.
    HandMadeBeat& Point(int lead, int point, int index, float value)
    {
        PointIndex(leads_[lead], point) = index;
        leads_[lead].present[point] = true;
        samples_[lead][index] = value;
        return *this;
    }

    // The same point in every lead.
    HandMadeBeat& PointInAll(int point, int index, float value)
    {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            Point(lead, point, index, value);
        }
        return *this;
    }

    void Sample(int lead, int index, float value) { samples_[lead][index] = value; }
    void Absent(int lead, int point) { leads_[lead].present[point] = false; }
    SLeadInformation& Lead(int lead) { return leads_[lead]; }
    std::vector<float>& Samples(int lead) { return samples_[lead]; }

    MeasureContext Context(float period = 1.0f, float qStep = 1.0f, int jst = 80, int slopeStep = 20) const
    {
        MeasureContext context;
        context.leads = leads_.data();
        context.period = period;
        context.qStep = qStep;
        context.jstSamples = jst;
        context.slopeStep = slopeStep;
        context.signalLength = length_;
        return context;
    }

    // A complete beat in every lead: P 100 units at 200 (Pi 150, Pf 250), Qi 290, Q -50 at
    // 300, R 800 at 320, S -200 at 342, J 370, Ti 450, T 250 at 600, Tf 690, baseline 0 at
    // 10, previous R at -500.
    static HandMadeBeat Complete(int length = 1000)
    {
        using namespace ::peltrix;
        HandMadeBeat beat(length);
        beat.PointInAll(kPi, 150, 0).PointInAll(kP, 200, 100).PointInAll(kPf, 250, 0);
        beat.PointInAll(kQi, 290, 0).PointInAll(kQ, 300, -50).PointInAll(kR, 320, 800);
        beat.PointInAll(kS, 342, -200).PointInAll(kJ, 370, 0);
        beat.PointInAll(kTi, 450, 0).PointInAll(kT, 600, 250).PointInAll(kTf, 690, 0);
        for (int lead = 0; lead < kLeadCount; ++lead) {
            beat.Lead(lead).previousR = -500;
        }
        return beat;
    }

private:
    int length_;
    std::array<std::vector<float>, kLeadCount> samples_;
    std::array<SLeadInformation, kLeadCount> leads_{};
};

}  // namespace zave::measure::fixtures
