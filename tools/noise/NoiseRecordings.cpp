#include "noise/NoiseRecordings.h"

#include "noise/LoopMath.h"
#include "noise/NoiseTextures.h"
#include "noise/WavEncoder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace KorvaNoise
{
namespace
{
// Where a texture sits under the music. The engine multiplies a recording by its mode level and
// by the envelope of a copy of the programme that is low-shelved (-18 dB at 450 Hz, Q 0.1, which
// takes about 6 dB off a pink spectrum) and raised by 34 dB. On a -20 dBFS programme that
// envelope stands near +8 dB, so at full amount and rise 100 % the noise comes out at
// (file RMS + mode level + 8) dBFS. Every texture is placed 12 dB under such a programme
// (-32 dBFS), which asks for a file RMS of -40 dB minus the mode level. The mode levels were made
// to balance recordings of unequal loudness, so the files differ by the same steps; the Digital
// Sampler's, whose mode takes 17.5 dB off, is the loud one.
constexpr double noiseUnderProgrammeDb = -40.0;

constexpr double levelFor (double modeLevelDb)
{
    return noiseUnderProgrammeDb - modeLevelDb;
}

// The filters settle within a fraction of a second; two seconds leave no trace of the start.
constexpr int64_t warmUpFrames = 88200;
} // namespace

const std::array<NoiseRecording, 5>& noiseRecordings()
{
    static const std::array<NoiseRecording, 5> recordings { {
        { "Cassette Noise.wav", 564481, levelFor (5.5), 0x4341535345545445ull, createCassetteTexture },
        { "Digital Sampler Noise.wav", 1005031, levelFor (-17.5), 0x4449474954414c53ull, createDigitalSamplerTexture },
        { "Reel To Reel Noise.wav", 1837167, levelFor (3.5), 0x5245454c544f5245ull, createReelToReelTexture },
        { "VHS Noise.wav", 694583, levelFor (1.5), 0x5648535441504553ull, createVhsTexture },
        { "Vinyl Noise.wav", 469816, levelFor (-3.5), 0x56494e594c4c5053ull, createVinylTexture },
    } };
    return recordings;
}

StereoLoop renderRecording (const NoiseRecording& recording)
{
    const auto texture = recording.createTexture (recording.frames, recording.seed);
    return renderLoop (*texture, recording.frames, recording.rmsDecibels, warmUpFrames);
}

std::vector<uint8_t> encodeRecording (const NoiseRecording& recording)
{
    return encodeWav16 (renderRecording (recording), ~recording.seed);
}

std::string writeRecordings (const std::string& directory)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories (directory, error);
    if (error)
        return "cannot create " + directory + ": " + error.message();

    for (const auto& recording : noiseRecordings())
    {
        const fs::path target = fs::path (directory) / recording.fileName;
        const fs::path partial = fs::path (target).concat (".partial");
        const auto bytes = encodeRecording (recording);
        {
            std::ofstream file (partial, std::ios::binary | std::ios::trunc);
            file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
            file.close();
            if (! file)
                return "cannot write " + partial.string();
        }
        fs::rename (partial, target, error);
        if (error)
            return "cannot replace " + target.string() + ": " + error.message();
    }
    return {};
}
} // namespace KorvaNoise
