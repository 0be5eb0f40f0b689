#include "foundation/video/avfoundation/MediaBuffers.h"
#include "foundation/video/avfoundation/LayerState.h"

#include <cstdlib>
#include <cstring>

namespace state = AVFoundationLayer::state;

namespace
{
KorvaLayerPixelBuffer* pixelBufferOf (CVPixelBufferRef buffer)
{
    id object = reinterpret_cast<id> (buffer);

    if (object == nil || ! [object isKindOfClass:[KorvaLayerPixelBuffer class]])
    {
        state::misuse ("not a pixel buffer");
        return nil;
    }

    return object;
}
} // namespace

@implementation KorvaLayerPixelBuffer
- (id)initWithRows:(const std::uint8_t*)rows width:(std::size_t)w height:(std::size_t)h padding:(std::size_t)padding
{
    if ((self = [super init]) != nil)
    {
        width = w;
        height = h;
        bytesPerRow = w * 4 + padding;
        bytes = static_cast<std::uint8_t*> (std::malloc (bytesPerRow * h));

        for (std::size_t row = 0; row < h; ++row)
        {
            auto* out = bytes + row * bytesPerRow;
            std::memcpy (out, rows + row * w * 4, w * 4);

            for (std::size_t x = 0; x < w; ++x)
                out[x * 4 + 3] = 0;

            // Magenta padding: blue and red full, green none.
            for (std::size_t p = w * 4; p < bytesPerRow; ++p)
                out[p] = (p % 4 == 1) ? 0 : 255;
        }
    }
    return self;
}

- (void)dealloc
{
    if (locks != 0)
        state::misuse ("a pixel buffer freed while locked");

    std::free (bytes);
    [super dealloc];
}
@end

@implementation KorvaLayerSampleBuffer
- (id)initWithPicture:(KorvaLayerPixelBuffer*)pixels
{
    if ((self = [super init]) != nil)
        picture = pixels;
    return self;
}

- (void)dealloc
{
    [picture release];
    [super dealloc];
}

- (KorvaLayerPixelBuffer*)picture
{
    return picture;
}
@end

void CFRelease (CFTypeRef object)
{
    if (object == nullptr)
    {
        state::misuse ("CFRelease of null");
        return;
    }

    [reinterpret_cast<id> (const_cast<void*> (object)) release];
}

CFTypeRef CFRetain (CFTypeRef object)
{
    if (object == nullptr)
    {
        state::misuse ("CFRetain of null");
        return nullptr;
    }

    [reinterpret_cast<id> (const_cast<void*> (object)) retain];
    return object;
}

CVImageBufferRef CMSampleBufferGetImageBuffer (CMSampleBufferRef sample)
{
    id object = reinterpret_cast<id> (sample);

    if (object == nil || ! [object isKindOfClass:[KorvaLayerSampleBuffer class]])
    {
        state::misuse ("not a sample buffer");
        return nullptr;
    }

    return reinterpret_cast<CVImageBufferRef> ([static_cast<KorvaLayerSampleBuffer*> (object) picture]);
}

CVReturn CVPixelBufferLockBaseAddress (CVPixelBufferRef buffer, CVOptionFlags lockFlags)
{
    auto* pixels = pixelBufferOf (buffer);

    if (pixels == nil)
        return kCVReturnInvalidArgument;

    pixels->locks += 1;
    pixels->lockFlags = lockFlags;
    state::ledger.lockTaken();
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress (CVPixelBufferRef buffer, CVOptionFlags unlockFlags)
{
    auto* pixels = pixelBufferOf (buffer);

    if (pixels == nil)
        return kCVReturnInvalidArgument;

    if (pixels->locks == 0)
    {
        state::misuse ("unlocking a pixel buffer that is not locked");
        return kCVReturnError;
    }

    if (unlockFlags != pixels->lockFlags)
        state::misuse ("unlocking a pixel buffer with other flags than its lock");

    pixels->locks -= 1;
    state::ledger.lockReleased();
    return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress (CVPixelBufferRef buffer)
{
    auto* pixels = pixelBufferOf (buffer);
    return pixels != nil && pixels->locks > 0 ? pixels->bytes : nullptr;
}

std::size_t CVPixelBufferGetWidth (CVPixelBufferRef buffer)
{
    auto* pixels = pixelBufferOf (buffer);
    return pixels != nil ? pixels->width : 0;
}

std::size_t CVPixelBufferGetHeight (CVPixelBufferRef buffer)
{
    auto* pixels = pixelBufferOf (buffer);
    return pixels != nil ? pixels->height : 0;
}

std::size_t CVPixelBufferGetBytesPerRow (CVPixelBufferRef buffer)
{
    auto* pixels = pixelBufferOf (buffer);
    return pixels != nil ? pixels->bytesPerRow : 0;
}
