/*
 * Tests NoiseSamplePlayer's WAV decoding against the JUCE WavAudioFormat reader, and its looped,
 * resampled playback. One player is built lazily by sharedPlayer and released by a global
 * environment, and it is shared across tests, so each playback test calls prepare and selectSample
 * itself before rendering. The decoding tests compare the player's result with readWithFramework
 * bit for bit through expectSameSlot, on the built-in recordings and on files made by makeWav and
 * makeFullRangeWav. The playback tests read getPosition after each render to see how many source
 * frames a block consumed.
 */
#include "quib/NoiseSamplePlayer.h"
#include "quib/NoiseRecordings.h"
#include "foundation/WavWriter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Decoding the recordings takes a while; the tests of this file share one player, which is
// destroyed before the framework's leak detector runs.
std::unique_ptr<NoiseSamplePlayer> player;

struct PlayerEnvironment : ::testing::Environment
{
    // gtest calls this once, after every test has run.
    void TearDown() override { player.reset(); }
};
// gtest owns the environment once it is added, and registering it from a namespace-scope
// initializer makes it active before the tests start.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new PlayerEnvironment);

NoiseSamplePlayer& sharedPlayer()
{
    // Decodes only on first use. Later calls return the same object with whatever rate, slot and
    // position the previous test left.
    if (player == nullptr)
        player = std::make_unique<NoiseSamplePlayer>();
    return *player;
}

juce::MemoryBlock makeWav (int channels, int frames, double rate)
{
    juce::MemoryBlock block;
    {
        // The inner scope ends the writer and stream before block is returned, so anything they
        // write on destruction lands in block.
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        const auto writer = Vostrel::makeWavWriter (stream, rate, channels, 16);
        juce::AudioBuffer<float> data (channels, frames);
        // A sawtooth with a 100-sample period. For channel 0, i = 0 gives -0.25 and i = 99 gives
        // 0.245; channel ch is scaled by ch + 1, so channel 1 spans -0.5 to 0.49.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                data.setSample (ch, i, (float) ((i % 100) - 50) / 100.0f * (ch + 1) * 0.5f);
        writer->writeFromAudioSampleBuffer (data, 0, frames);
    }
    return block;
}

/** What the framework's WAV reader makes of the bytes: the reference for the player's decoding. */
NoiseSlot readWithFramework (const void* data, size_t size)
{
    NoiseSlot slot;
    juce::WavAudioFormat wav;
    // The input stream does not copy data, so the caller's bytes must outlive reader. Passing true
    // lets the format delete the stream if it cannot open it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    // Unreadable data gives a slot with no samples and NoiseSlot's default rate.
    if (reader == nullptr)
        return slot;
    slot.sourceSampleRate = reader->sampleRate;
    slot.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&slot.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return slot;
}

// ASSERT_ returns from this helper only, so the calling test keeps going after a mismatch. memcmp
// compares bits, so -0.0 against 0.0 counts as a difference.
void expectSameSlot (const NoiseSlot& actual, const NoiseSlot& expected, const std::string& what)
{
    ASSERT_EQ (actual.sourceSampleRate, expected.sourceSampleRate) << what;
    ASSERT_EQ (actual.samples.getNumChannels(), expected.samples.getNumChannels()) << what;
    ASSERT_EQ (actual.samples.getNumSamples(), expected.samples.getNumSamples()) << what;
    for (int ch = 0; ch < expected.samples.getNumChannels(); ++ch)
        ASSERT_EQ (std::memcmp (actual.samples.getReadPointer (ch), expected.samples.getReadPointer (ch),
                                sizeof (float) * (size_t) expected.samples.getNumSamples()),
                   0)
            << what << ", channel " << ch;
}

/** A WAV of the given depth whose samples run through every 16-bit code, extremes included. */
juce::MemoryBlock makeFullRangeWav (int channels, int bits)
{
    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        const auto writer = Vostrel::makeWavWriter (stream, 48000.0, channels, bits);
        constexpr int frames = 65536;
        juce::AudioBuffer<int> data (channels, frames);
        // The multiplier 2 * ch + 1 is odd, so over 65536 frames the product modulo 65536 takes
        // each value exactly once. Each channel therefore holds every 16-bit code once, in the
        // int's top 16 bits; for example ch = 1, i = 1 gives (3 - 32768) * 65536.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                data.getWritePointer (ch)[i] = ((i * (2 * ch + 1)) % 65536 - 32768) * 65536;
        std::vector<const int*> channelData (data.getArrayOfReadPointers(), data.getArrayOfReadPointers() + channels);
        channelData.push_back (nullptr); // the writer takes a null-terminated list
        writer->write (channelData.data(), frames);
    }
    return block;
}
} // namespace

TEST (NoiseSamplePlayer, DecodesTheFiveStereoRecordingsWithTheirFrameCounts)
{
    // Indexed by slot. Every recording is also expected to be stereo at 44100 Hz.
    const int frames[] = { 564481, 1005031, 1837167, 694583, 469816 };
    auto& player = sharedPlayer();
    for (int slot = 0; slot < NoiseSamplePlayer::numSlots; ++slot)
    {
        const auto& s = player.getSlot (slot);
        EXPECT_EQ (s.samples.getNumChannels(), 2) << slot;
        EXPECT_EQ (s.samples.getNumSamples(), frames[slot]) << slot;
        EXPECT_EQ (s.sourceSampleRate, 44100.0) << slot;
    }
}

TEST (NoiseSamplePlayer, DecodesTheRecordingsToTheFrameworkReadersFloats)
{
    auto& player = sharedPlayer();
    for (int slot = 0; slot < NoiseSamplePlayer::numSlots; ++slot)
    {
        const auto recording = NoiseRecordings::get (slot);
        expectSameSlot (player.getSlot (slot), readWithFramework (recording.data, (size_t) recording.size),
                        "slot " + std::to_string (slot));
    }
}

TEST (NoiseSamplePlayer, DecodesOtherWavsAsTheFrameworkReaderDoes)
{
    // 16-bit files of one to three channels through every sample code, a 24-bit file, and a
    // file cut short in its data.
    for (auto [channels, bits, cut] : { std::tuple { 1, 16, 0 }, { 2, 16, 0 }, { 3, 16, 0 }, { 2, 24, 0 }, { 2, 16, 1001 } })
    {
        const auto what =
            std::to_string (channels) + " channels, " + std::to_string (bits) + " bits, cut " + std::to_string (cut);
        const auto wav = makeFullRangeWav (channels, bits);
        // A stereo 16-bit frame is 4 bytes, so cutting 1001 bytes leaves the last frame 3 bytes
        // long. The player must treat that partial frame as the framework reader does.
        const auto size = wav.getSize() - (size_t) cut;
        const auto slot = NoiseSamplePlayer::loadSample (wav.getData(), (int) size);
        // Keeps the two decoders from passing by agreeing on an empty result.
        EXPECT_GT (slot.samples.getNumSamples(), 0) << what;
        expectSameSlot (slot, readWithFramework (wav.getData(), size), what);
    }
}

TEST (NoiseSamplePlayer, LoadSampleOfBrokenDataGivesAnEmptySlot)
{
    const char garbage[] = "RIFF....WAVEnot really";
    // Sizes 0 and 4 end before the header is complete. sizeof (garbage) is 23, counting the
    // terminating null.
    for (auto size : { 0, 4, (int) sizeof (garbage) })
    {
        const auto slot = NoiseSamplePlayer::loadSample (garbage, size);
        EXPECT_EQ (slot.samples.getNumSamples(), 0);
        EXPECT_EQ (slot.sourceSampleRate, 0.0);
    }
    // A null pointer with a nonzero size must also come back empty.
    EXPECT_EQ (NoiseSamplePlayer::loadSample (nullptr, 100).samples.getNumSamples(), 0);

    const auto wav = makeWav (1, 1000, 22050.0);
    const auto mono = NoiseSamplePlayer::loadSample (wav.getData(), (int) wav.getSize());
    EXPECT_EQ (mono.samples.getNumChannels(), 1);
    EXPECT_EQ (mono.samples.getNumSamples(), 1000);
    EXPECT_EQ (mono.sourceSampleRate, 22050.0);
}

TEST (NoiseSamplePlayer, AtTheRecordingRatePlaysItSampleForSample)
{
    auto& player = sharedPlayer();
    player.prepare (44100, 512, 2);
    player.selectSample (4);
    // Slot 4 is recorded at 44100 Hz, so at this rate the ratio is exactly 1.
    EXPECT_EQ (player.getRatio(), 1.0);

    juce::AudioBuffer<float> out (2, 512);
    std::vector<float> left, right;
    for (int block = 0; block < 4; ++block)
    {
        player.render (out);
        EXPECT_EQ (player.getPosition(), 512.0 * (block + 1));
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + 512);
        right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + 512);
    }

    // The interpolator delays by at most one sample; find that offset once and hold it.
    const auto& source = player.getSlot (4).samples;
    int matchedOffset = -1;
    for (int offset : { 0, 1 })
    {
        bool all = true;
        // Starting at output 4 keeps i - offset non-negative and leaves the first outputs out of
        // the match.
        for (int i = 4; i < 2000 && all; ++i)
            all = std::abs (left[(size_t) i] - source.getSample (0, i - offset)) < 1.0e-6f
                  && std::abs (right[(size_t) i] - source.getSample (1, i - offset)) < 1.0e-6f;
        if (all)
            matchedOffset = offset;
    }
    EXPECT_NE (matchedOffset, -1) << "output is not the recording played at its own rate";
}

TEST (NoiseSamplePlayer, At48kHzABlockConsumesTheResampledCount)
{
    auto& player = sharedPlayer();
    player.prepare (48000, 512, 2);
    player.selectSample (0);
    // The ratio is source rate over output rate: 44100 / 48000 = 0.91875, so a 512-sample block
    // spans 470.4 source frames.
    EXPECT_DOUBLE_EQ (player.getRatio(), 0.91875);

    juce::AudioBuffer<float> out (2, 512);
    double previous = 0.0;
    for (int block = 0; block < 50; ++block)
    {
        player.render (out);
        const auto consumed = player.getPosition() - previous;
        // Between blocks the position is expected to move by a whole 470 or 471 frames, never by a
        // fraction.
        EXPECT_TRUE (consumed == 470.0 || consumed == 471.0) << consumed;
        previous = player.getPosition();
    }
    // 50 * 512 * 0.91875 = 23520. Staying within 2 frames of it shows the fractional remainder is
    // carried from block to block rather than dropped.
    EXPECT_NEAR (previous, 50 * 512 * 0.91875, 2.0);
}

TEST (NoiseSamplePlayer, WrapsAroundTheLoopWithoutAGap)
{
    auto& player = sharedPlayer();
    player.prepare (44100, 1000, 2);
    player.selectSample (4);
    const auto& source = player.getSlot (4).samples;
    const auto length = source.getNumSamples();

    juce::AudioBuffer<float> out (2, 1000);
    std::vector<float> played;
    // Slot 4 has 469816 frames, so 472 blocks render 472000 frames and cross the loop end once,
    // ending at 472000 - 469816 = 2184.
    const int blocks = length / 1000 + 3;
    for (int block = 0; block < blocks; ++block)
    {
        player.render (out);
        // The position must wrap to stay below the length, never run past the end.
        ASSERT_LT (player.getPosition(), (double) length);
        played.insert (played.end(), out.getReadPointer (0), out.getReadPointer (0) + 1000);
    }

    EXPECT_EQ (player.getPosition(), std::fmod (blocks * 1000.0, (double) length));

    // After the wrap the output continues with the recording's first frames.
    const auto delay = std::abs (played[10] - source.getSample (0, 10)) < 1.0e-6f ? 0 : 1;
    // Spans the loop point. (i - delay) % length maps outputs past the end back to the recording's
    // first frames.
    for (int i = length - 50; i < length + 200; ++i)
        ASSERT_NEAR (played[(size_t) i], source.getSample (0, (i - delay) % length), 1.0e-6f) << i;
}

TEST (NoiseSamplePlayer, SelectingTheSameSlotRewinds)
{
    auto& player = sharedPlayer();
    player.prepare (44100, 256, 2);
    player.selectSample (2);
    juce::AudioBuffer<float> first (2, 256), again (2, 256);
    // Two renders move the position past zero, so the rewind below can be seen.
    player.render (first);
    player.render (again);
    ASSERT_GT (player.getPosition(), 0.0);

    // Reselecting the slot already playing resets the position to 0, and the next block must
    // repeat the first one exactly.
    player.selectSample (2);
    EXPECT_EQ (player.getPosition(), 0.0);
    player.render (again);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (again.getSample (0, i), first.getSample (0, i));
}

TEST (NoiseSamplePlayer, RenderingAllocatesNothing)
{
    auto& player = sharedPlayer();
    // At 96000 Hz the ratio is 44100 / 96000, about 0.459, so every block reads between source
    // frames. The counter's scope opens after prepare, so only selectSample and render are
    // counted.
    player.prepare (96000, 512, 2);
    juce::AudioBuffer<float> out (2, 512);
    korva::test::AllocationCounter::Scope scope;
    for (int block = 0; block < 300; ++block)
    {
        // Switches to slots 0, 1 and 2 at blocks 0, 100 and 200.
        if (block % 100 == 0)
            player.selectSample (block / 100);
        player.render (out);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}
