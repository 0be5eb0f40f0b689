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

    /** Clears an engine of algorithms and switches it to the current mode's at once (after
        prepare and after a pause); compiled only for the products that call it. */
    void restartWithCurrentAlgorithm() noexcept
    {
        engine.reset (true);
        engine.setAlgorithm (currentEngineMode());
    }

    Engine engine;
};
} // namespace KorvaMini
