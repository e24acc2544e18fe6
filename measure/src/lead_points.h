#pragma once
// The eleven fiducial points of a lead record by their number (0 Pi to 10 Tf).

#include "zave/peltrix.h"

namespace zave::measure {

inline constexpr std::int32_t SLeadInformation::*kPointFields[peltrix::kPointCount] = {
    &SLeadInformation::Pi, &SLeadInformation::P, &SLeadInformation::Pf, &SLeadInformation::Qi,
    &SLeadInformation::Q, &SLeadInformation::R, &SLeadInformation::S, &SLeadInformation::J,
    &SLeadInformation::Ti, &SLeadInformation::T, &SLeadInformation::Tf};

inline std::int32_t& PointIndex(SLeadInformation& lead, int point)
{
    return lead.*kPointFields[point];
}

inline std::int32_t PointIndex(const SLeadInformation& lead, int point)
{
    return lead.*kPointFields[point];
}

}  // namespace zave::measure
