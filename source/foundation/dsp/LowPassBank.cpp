#include "foundation/dsp/LowPassBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// Eight Butterworth section Qs of a 20th-order low-pass, then two lowered ones for a rounder corner.
constexpr float sectionQ[] = { 0.5015461f, 0.5142076f, 0.5411961f, 0.5864139f, 0.6575435f,
                               0.7698845f, 0.9569404f, 1.306563f,  1.61f,      3.81f };
constexpr int lastSectionQ = int (std::size (sectionQ)) - 1;
} // namespace

LowPassBank::LowPassBank (float cutoffHz) : cutoff (cutoffHz) {}

void LowPassBank::prepare (float newSampleRate, int /*blockSize*/, int /*numChannels*/)
{
    sampleRate = newSampleRate;
    sections.resize (static_cast<size_t> (order / 2));

    for (auto& section : sections)
        section.prepare (sampleRate);

    configureSections();
}

void LowPassBank::setCutoff (float hz)
{
    if (hz == cutoff || std::isnan (hz) || std::isnan (cutoff))
        return;

    cutoff = hz;
    configureSections();
}

void LowPassBank::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

float LowPassBank::effectiveCutoff() const noexcept
{
    const double limit = double (sampleRate) * 0.5 - 50.0;
    return limit > double (cutoff) ? cutoff : float (limit);
}

void LowPassBank::configureSections()
{
    const float hz = effectiveCutoff();

    for (size_t i = 0; i < sections.size(); ++i)
        sections[i].setParameters (hz, sectionQ[std::min (int (i), lastSectionQ)], 0.0f);
}
