#include "foundation/video/avfoundation/AVFoundationApi.h"
#include "foundation/video/avfoundation/AVLayerTrack.h"
#include "foundation/video/avfoundation/LayerState.h"
#include "foundation/video/ffmpeg/FfmpegVideoDecoder.h"

namespace state = AVFoundationLayer::state;

namespace AVFoundationLayer
{
namespace
{
/** Made on first use and kept for the life of the process, as the platform's constants are;
    not counted among the live objects, which are those that a caller must release. */
NSString* makeConstant (const char* text)
{
    NSString* constant = [[NSString alloc] initWithUTF8String:text];
    state::ledger.objectMadeConstant();
    return constant;
}
} // namespace

NSString* mediaTypeVideo()
{
    static NSString* const type = makeConstant ("vide");
    return type;
}

CFStringRef pixelBufferPixelFormatTypeKey()
{
    static NSString* const key = makeConstant ("PixelFormatType");
    return reinterpret_cast<CFStringRef> (key);
}
} // namespace AVFoundationLayer

@implementation AVAsset
- (void)dealloc
{
    [tracks release];
    [super dealloc];
}

- (NSArray*)tracksWithMediaType:(AVMediaType)mediaType
{
    std::vector<id> matching;

    for (NSUInteger i = 0; i < [tracks count]; ++i)
        if ([[[tracks objectAtIndex:i] mediaType] isEqualToString:mediaType])
            matching.push_back ([tracks objectAtIndex:i]);

    return [NSArray arrayWithObjects:matching.data() count:matching.size()];
}
@end

@implementation AVURLAsset
- (id)initWithURL:(NSURL*)URL options:(NSDictionary*)options
{
    if (URL == nil || ! [URL isFileURL] || (options != nil && [options count] != 0))
    {
        state::misuse ("an asset needs a file URL and no options");
        [self release];
        return nil;
    }

    if ((self = [super init]) != nil)
    {
        url = [URL retain];

        // Only the first video stream becomes a track; a file that does not parse has none.
        FfmpegVideo::Decoder probe;
        AVAssetTrack* video = nil;

        if (probe.open ([[URL path] UTF8String]) && probe.hasVideoStream())
            video = [[AVAssetTrack alloc] initWithVideoOf:probe path:[URL path]];

        tracks = [[NSArray alloc] initWithObjects:&video count:video != nil ? 1 : 0];
        [video release];
    }
    return self;
}

- (void)dealloc
{
    [url release];
    [super dealloc];
}

- (NSURL*)URL
{
    return url;
}
@end

@implementation AVAssetTrack
- (id)initWithVideoOf:(const FfmpegVideo::Decoder&)stream path:(NSString*)path
{
    if ((self = [super init]) != nil)
    {
        mediaType = [AVMediaTypeVideo retain];
        filePath = [path retain];

        const auto numerator = stream.getFrameRateNumerator();
        const auto denominator = stream.getFrameRateDenominator();
        const bool stated = numerator > 0 && denominator > 0;

        nominalFrameRate = stated && ! state::isNominalFrameRateWithheld()
                               ? static_cast<float> (static_cast<double> (numerator) / static_cast<double> (denominator))
                               : 0.0f;

        // A constant-rate stream's shortest frame lasts one frame period.
        minFrameDuration = CMTime { stated ? denominator : 0, stated ? numerator : 0, stated ? kCMTimeFlags_Valid : 0u, 0 };

        std::int64_t value = 0;
        std::int32_t timescale = 0;
        bool valid = false;

        if (state::minFrameDurationOverride (value, timescale, valid))
            minFrameDuration = CMTime { value, timescale, valid ? kCMTimeFlags_Valid : 0u, 0 };
    }
    return self;
}

- (void)dealloc
{
    [mediaType release];
    [filePath release];
    [super dealloc];
}

- (AVMediaType)mediaType
{
    return mediaType;
}
- (NSString*)filePath
{
    return filePath;
}
- (float)nominalFrameRate
{
    return nominalFrameRate;
}
- (CMTime)minFrameDuration
{
    return minFrameDuration;
}
@end
