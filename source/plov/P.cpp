/*
 * Sets up, resets and runs P's chain: input gain, input limiter, the algorithm engine, output
 * limiter and output gain. Both limiters and both gain stages are prepared and reset together with
 * the base engine. The reported latency is the sum of the two limiters' look-ahead.
 */
#include "plov/P.h"

namespace
{
void prepareLimiter (LookaheadLimiter& limiter, const P::LimiterSettings& settings, int sampleRate, int blockSize,
                     int numChannels)
{
    limiter.prepare (sampleRate, blockSize, numChannels);
    // Attack and release are set after prepare because prepare does not recompute them for the new
    // rate; reset comes last so that the detector rests at the new threshold.
    limiter.setAttack (settings.attack);
    limiter.setRelease (settings.release);
    limiter.setThreshold (settings.threshold);
    limiter.setHold (settings.hold);
    limiter.setGain (settings.gain);
    limiter.reset();
}

void prepareGain (SmoothedGain& stage, float decibels, int sampleRate, int blockSize, int numChannels)
{
    stage.prepare (sampleRate, blockSize, numChannels);
    stage.setGainDecibels (decibels);
    stage.reset();
}
} // namespace

void P::prepareEngine (int sampleRate, int maxBlockSize, int numChannels)
{
    AlgorithmEngineProcessor::prepareEngine (sampleRate, maxBlockSize, numChannels);

    const auto values = readValues();
    prepareGain (inputGainStage, values[inputGain], sampleRate, maxBlockSize, numChannels);
    prepareGain (outputGainStage, values[outputGain], sampleRate, maxBlockSize, numChannels);
    prepareLimiter (inputLimiter, inputLimiterSettings, sampleRate, maxBlockSize, numChannels);
    prepareLimiter (outputLimiter, outputLimiterSettings, sampleRate, maxBlockSize, numChannels);
}

int P::getEngineLatency() const noexcept
{
    // Example: two limiters with 88 samples of look-ahead each report 176.
    return inputLimiter.getLatencySamples() + outputLimiter.getLatencySamples();
}

void P::resetEngine() noexcept
{
    AlgorithmEngineProcessor::resetEngine();
    inputGainStage.reset();
    outputGainStage.reset();
    inputLimiter.reset();
    outputLimiter.reset();
}

void P::runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept
{
    // Every block asks for the mode's algorithm; the engine ignores a repeated request.
    engine.requestAlgorithm (currentEngineMode());
    inputGainStage.setGainDecibels (values[inputGain]);
    // Amount is scaled by 0.01, so 50 becomes 0.5.
    engine.setAmount (values[amount] * 0.01f);
    engine.setModulationDepth (0.0f);
    outputGainStage.setGainDecibels (values[outputGain]);

    // Parameters are set once per block; then the chain runs on each piece in this fixed order.
    forEachPreparedPiece (buffer, [this] (juce::AudioBuffer<float>& piece) {
        inputGainStage.process (piece);
        inputLimiter.process (piece);
        engine.process (piece);
        outputLimiter.process (piece);
        outputGainStage.process (piece);
    });
}
