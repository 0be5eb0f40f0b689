#pragma once

#include "foundation/ProductProcessor.h"

#include <cstdint>

namespace KorvaMini
{
/** ProductProcessor with the product's engine, which is constructed after the parameter tree
    and before the product's own members. Same threads as ProductProcessor. */
template <typename Engine>
class EngineProcessor : public ProductProcessor
{
public:
    /** Read-only view for tests and the benchmarks. */
    const Engine& getEngine() const noexcept { return engine; }

    /** Seeds the engine's random sources so that a test can repeat a run; call before
        prepareToPlay. Production code never calls it (nor compiles it, for an engine without
        seeds). */
    void setEngineSeed (std::int64_t seed) noexcept { engine.setSeed (seed); }

protected:
    /** The engine's mode for the current "mode" value. */
    unsigned int currentEngineMode() const noexcept { return (unsigned int) engineModeOf (readMode()); }

    /** Every product has an "amount". */
    static constexpr int amount = valueIndex (ParameterIds::amount);

    Engine engine;
};

/** EngineProcessor for an engine of algorithms: prepare sizes it, and prepare and a pause clear
    it and switch it at once to the current mode's algorithm. */
template <typename Engine>
class AlgorithmEngineProcessor : public EngineProcessor<Engine>
{
protected:
    void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) override
    {
        this->engine.prepare (sampleRate, maxBlockSize, numChannels);
        // Not the virtual call: a product's own stages are not prepared yet.
        AlgorithmEngineProcessor::resetEngine();
    }

    void resetEngine() noexcept override
    {
        this->engine.reset (true);
        this->engine.setAlgorithm (this->currentEngineMode());
    }
};
} // namespace KorvaMini
