#include "foundation/video/avfoundation/AVFoundationApi.h"
#include "foundation/video/avfoundation/AVLayerTrack.h"
#include "foundation/video/avfoundation/LayerState.h"
#include "foundation/video/avfoundation/MediaBuffers.h"
#include "foundation/video/ffmpeg/FfmpegVideoDecoder.h"

#include <vector>

namespace state = AVFoundationLayer::state;

namespace
{
/** The decoding of one started output. */
struct Decoding
{
    FfmpegVideo::Decoder decoder;
    std::vector<std::uint8_t> rows;
    int samplesLeft = -1; // negative: until the clip's own end
    bool ended = false;
};

NSError* readerError (NSInteger code)
{
    return [NSError errorWithDomain:[NSString stringWithUTF8String:"AVFoundationErrorDomain"] code:code userInfo:nil];
}

constexpr NSInteger decodeFailedCode = -11821;
constexpr NSInteger noAssetCode = -11800;
} // namespace

@implementation AVAssetReaderOutput
- (void)dealloc
{
    delete static_cast<Decoding*> (decoding);
    [super dealloc];
}

- (AVAssetReader*)reader
{
    return reader;
}
- (void)setReader:(AVAssetReader*)owner
{
    reader = owner;
}
- (BOOL)alwaysCopiesSampleData
{
    return alwaysCopiesSampleData;
}
- (void)setAlwaysCopiesSampleData:(BOOL)copies
{
    if (reader != nil && [reader status] != AVAssetReaderStatusUnknown)
        state::misuse ("alwaysCopiesSampleData changed after reading started");

    alwaysCopiesSampleData = copies;
}

- (BOOL)startDecoding
{
    state::misuse ("an output of no track cannot decode");
    return NO;
}

- (CMSampleBufferRef)copyNextSampleBuffer
{
    if (reader == nil || [reader status] == AVAssetReaderStatusUnknown)
    {
        state::misuse ("copyNextSampleBuffer before the output's reader started reading");
        return nullptr;
    }

    auto* current = static_cast<Decoding*> (decoding);

    if ([reader status] != AVAssetReaderStatusReading || current == nullptr || current->ended)
        return nullptr;

    if (current->samplesLeft == 0)
    {
        current->ended = true;
        return nullptr;
    }

    const auto result = current->decoder.decodeNextPicture (current->rows);

    if (result != FfmpegVideo::Decoder::Result::picture)
    {
        // An undecodable frame fails the reader, as on the platform; the end completes it.
        current->ended = true;
        [reader markFinished:result == FfmpegVideo::Decoder::Result::endOfStream];
        return nullptr;
    }

    if (current->samplesLeft > 0)
        --current->samplesLeft;

    const auto width = static_cast<std::size_t> (current->decoder.getWidth());
    const auto height = static_cast<std::size_t> (current->decoder.getHeight());
    auto* picture = [[KorvaLayerPixelBuffer alloc] initWithRows:current->rows.data()
                                                          width:width
                                                         height:height
                                                        padding:static_cast<std::size_t> (state::rowPadding())];
    return reinterpret_cast<CMSampleBufferRef> ([[KorvaLayerSampleBuffer alloc] initWithPicture:picture]);
}
@end

@implementation AVAssetReaderTrackOutput
- (id)initWithTrack:(AVAssetTrack*)assetTrack outputSettings:(NSDictionary*)settings
{
    NSNumber* format = [settings objectForKey:(id) kCVPixelBufferPixelFormatTypeKey];

    if (assetTrack == nil || settings == nil || [settings count] != 1 || format == nil
        || ! [format isKindOfClass:[NSNumber class]] || [format unsignedIntValue] != kCVPixelFormatType_32BGRA)
    {
        state::misuse ("a track output needs a track and settings asking for 32-bit BGRA only");
        [self release];
        return nil;
    }

    if ((self = [super init]) != nil)
    {
        track = [assetTrack retain];
        outputSettings = [settings retain];
        alwaysCopiesSampleData = YES;
    }
    return self;
}

- (void)dealloc
{
    [track release];
    [outputSettings release];
    [super dealloc];
}

- (AVAssetTrack*)track
{
    return track;
}

- (BOOL)startDecoding
{
    auto* started = new Decoding();
    started->samplesLeft = state::clipEndsAfter();
    delete static_cast<Decoding*> (decoding);
    decoding = started;

    if (! started->decoder.open ([[track filePath] UTF8String]) || ! started->decoder.canDecode())
        return NO;

    return YES;
}
@end

@implementation AVAssetReader
- (id)initWithAsset:(AVAsset*)readAsset error:(NSError**)outError
{
    if (readAsset == nil)
    {
        if (outError != nullptr)
            *outError = readerError (noAssetCode);

        [self release];
        return nil;
    }

    if ((self = [super init]) != nil)
    {
        asset = [readAsset retain];
        outputs = [[NSArray alloc] initWithObjects:nullptr count:0];
    }
    return self;
}

- (void)dealloc
{
    for (NSUInteger i = 0; i < [outputs count]; ++i)
        [[outputs objectAtIndex:i] setReader:nil];

    [outputs release];
    [error release];
    [asset release];
    [super dealloc];
}

- (AVAsset*)asset
{
    return asset;
}
- (AVAssetReaderStatus)status
{
    return status;
}
- (NSError*)error
{
    return error;
}

- (BOOL)canAddOutput:(AVAssetReaderOutput*)output
{
    if (output == nil || status != AVAssetReaderStatusUnknown || [output reader] != nil
        || ! [output isKindOfClass:[AVAssetReaderTrackOutput class]] || state::areOutputsRefused())
        return NO;

    // The output's track must be one of this reader's asset.
    NSArray* ofAsset = [asset tracksWithMediaType:AVMediaTypeVideo];
    AVAssetTrack* track = [static_cast<AVAssetReaderTrackOutput*> (output) track];

    for (NSUInteger i = 0; i < [ofAsset count]; ++i)
        if ([ofAsset objectAtIndex:i] == track)
            return YES;

    return NO;
}

- (void)addOutput:(AVAssetReaderOutput*)output
{
    if (! [self canAddOutput:output])
    {
        state::misuse ("addOutput: with an output that cannot be added");
        return;
    }

    std::vector<id> all;
    for (NSUInteger i = 0; i < [outputs count]; ++i)
        all.push_back ([outputs objectAtIndex:i]);
    all.push_back (output);

    NSArray* grown = [[NSArray alloc] initWithObjects:all.data() count:all.size()];
    [outputs release];
    outputs = grown;
    [output setReader:self];
}

- (BOOL)startReading
{
    if (status != AVAssetReaderStatusUnknown)
    {
        state::misuse ("startReading called twice");
        return NO;
    }

    bool decodes = [outputs count] > 0 && ! state::isStartReadingRefused();

    for (NSUInteger i = 0; decodes && i < [outputs count]; ++i)
        decodes = [[outputs objectAtIndex:i] startDecoding];

    if (! decodes)
    {
        [self markFinished:NO];
        return NO;
    }

    status = AVAssetReaderStatusReading;
    state::readerStarted();
    return YES;
}

- (void)markFinished:(BOOL)completed
{
    status = completed ? AVAssetReaderStatusCompleted : AVAssetReaderStatusFailed;

    if (! completed && error == nil)
        error = [readerError (decodeFailedCode) retain];
}
@end
