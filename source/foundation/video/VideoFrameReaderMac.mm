// The AVFoundation platform part of VideoFrameReader. On macOS it compiles against the platform
// frameworks; elsewhere against the stand-in layer in avfoundation/, which decodes with FFmpeg.
// The build picks it or the Media Foundation part (VideoFrameReaderWindows.cpp).
// Manual reference counting: what this unit makes with alloc it releases itself.

#include "foundation/video/VideoFrameReader.h"

#include "foundation/video/NativeMacMenuItemTarget.h"
#include "foundation/video/VideoClipFile.h"
#include "foundation/video/VideoFrameCopy.h"

#if JUCE_MAC
#import <AppKit/AppKit.h>
#import <AVFoundation/AVFoundation.h>
#import <CoreMedia/CoreMedia.h>
#import <CoreVideo/CoreVideo.h>
#include <dispatch/dispatch.h>
#else
#include "foundation/video/avfoundation/AVFoundationApi.h"
#endif

#ifdef __has_feature
#if __has_feature(objc_arc)
#error "This unit releases its objects itself: compile it without automatic reference counting."
#endif
#endif

#include <cstdint>
#include <functional>
#include <limits>
#include <map>

namespace
{
/** Releases what was autoreleased while it lived. */
class ScopedAutoreleasePool
{
public:
    ScopedAutoreleasePool() : pool ([[NSAutoreleasePool alloc] init]) {}
    ~ScopedAutoreleasePool() { [pool drain]; }

    ScopedAutoreleasePool (const ScopedAutoreleasePool&) = delete;
    ScopedAutoreleasePool& operator= (const ScopedAutoreleasePool&) = delete;

private:
    NSAutoreleasePool* pool;
};

template <typename Object>
void releaseAndClear (Object*& object)
{
    [object release];
    object = nil;
}

/** Owned by the asset; call inside an autorelease pool. */
AVAssetTrack* firstVideoTrack (AVAsset* asset)
{
    NSArray* tracks = [asset tracksWithMediaType:AVMediaTypeVideo];
    return [tracks count] > 0 ? [tracks objectAtIndex:0] : nil;
}

double frameRateOf (AVAssetTrack* track)
{
    const float nominal = [track nominalFrameRate];

    if (nominal > 0.0f)
        return nominal;

    const CMTime shortest = [track minFrameDuration];

    if (shortest.value >= 1 && (shortest.flags & kCMTimeFlags_Valid) != 0)
        return static_cast<double> (shortest.timescale) / static_cast<double> (shortest.value);

    return 0.0;
}

bool fitsInt (std::size_t value)
{
    return value <= static_cast<std::size_t> (std::numeric_limits<int>::max());
}
} // namespace

class VideoFrameReader::Impl
{
public:
    Impl() = default;
    ~Impl() { close(); }

    Impl (const Impl&) = delete;
    Impl& operator= (const Impl&) = delete;

    /** The platform needs no start-up. */
    bool canDecode() const noexcept { return true; }

    bool isOpen() const noexcept { return asset != nil; }

    bool readNextFrame (juce::Image& destination)
    {
        ScopedAutoreleasePool pool;

        if (trackOutput == nil && ! restart())
            return false;

        CMSampleBufferRef sample = [trackOutput copyNextSampleBuffer];

        // The end of the clip, or a reader that failed: start again from the first frame.
        if (sample == nullptr)
        {
            if (! restart())
                return false;

            sample = [trackOutput copyNextSampleBuffer];

            if (sample == nullptr)
                return false;
        }

        CVImageBufferRef picture = CMSampleBufferGetImageBuffer (sample);
        const bool hasPicture = picture != nullptr;

        if (hasPicture)
            copyPicture (picture, destination);

        CFRelease (sample);
        return hasPicture;
    }

    void close()
    {
        releaseAndClear (trackOutput);
        releaseAndClear (assetReader);
        releaseAndClear (asset);
        clip.forget();
    }

    /** An asset of clip's file, reading from its start. */
    bool openClip()
    {
        ScopedAutoreleasePool pool;
        NSURL* url = [NSURL fileURLWithPath:[NSString stringWithUTF8String:clip.getFile().getFullPathName().toRawUTF8()]];
        asset = [[AVURLAsset alloc] initWithURL:url options:nil];

        if (asset == nil)
            return false;

        AVAssetTrack* track = firstVideoTrack (asset);
        clip.setFrameRate (track != nil ? frameRateOf (track) : 0.0);

        return restart();
    }

    Vostrel::OpenClip clip;

private:
    /** A new reader and output at the start of the clip, reading. A reader that did not start is
        not kept: its output must not be asked for samples, so the next read tries again. */
    bool restart()
    {
        releaseAndClear (trackOutput);
        releaseAndClear (assetReader);

        if (startReading())
            return true;

        releaseAndClear (trackOutput);
        releaseAndClear (assetReader);
        return false;
    }

    bool startReading()
    {
        if (asset == nil)
            return false;

        ScopedAutoreleasePool pool;
        AVAssetTrack* track = firstVideoTrack (asset);

        if (track == nil)
            return false;

        NSError* error = nil;
        assetReader = [[AVAssetReader alloc] initWithAsset:asset error:&error];

        if (assetReader == nil || error != nil)
            return false;

        NSDictionary* settings = [NSDictionary dictionaryWithObject:[NSNumber numberWithUnsignedInt:kCVPixelFormatType_32BGRA]
                                                             forKey:(id) kCVPixelBufferPixelFormatTypeKey];
        trackOutput = [[AVAssetReaderTrackOutput alloc] initWithTrack:track outputSettings:settings];

        if (trackOutput == nil)
            return false;

        [trackOutput setAlwaysCopiesSampleData:NO];

        if (! [assetReader canAddOutput:trackOutput])
            return false;

        [assetReader addOutput:trackOutput];
        return [assetReader startReading];
    }

    /** Rows run from the top with the buffer's own bytes per row, padding and all. */
    static void copyPicture (CVPixelBufferRef picture, juce::Image& destination)
    {
        if (CVPixelBufferLockBaseAddress (picture, kCVPixelBufferLock_ReadOnly) != kCVReturnSuccess)
            return;

        const auto* base = static_cast<const std::uint8_t*> (CVPixelBufferGetBaseAddress (picture));
        const auto width = CVPixelBufferGetWidth (picture);
        const auto height = CVPixelBufferGetHeight (picture);
        const auto bytesPerRow = CVPixelBufferGetBytesPerRow (picture);

        if (base != nullptr && width > 0 && height > 0 && destination.isValid() && fitsInt (width) && fitsInt (height)
            && fitsInt (bytesPerRow))
            Vostrel::copyFrameToImage (base, static_cast<int> (width), static_cast<int> (height), static_cast<int> (bytesPerRow),
                                       destination);

        CVPixelBufferUnlockBaseAddress (picture, kCVPixelBufferLock_ReadOnly);
    }

    AVURLAsset* asset = nil;
    AVAssetReader* assetReader = nil;
    AVAssetReaderTrackOutput* trackOutput = nil;
};

#include "foundation/video/VideoFrameReaderMembers.h"

namespace
{
using MenuItemCallback = std::function<void()>;

std::map<NSInteger, MenuItemCallback>& menuItemCallbacks()
{
    static std::map<NSInteger, MenuItemCallback> callbacks;
    return callbacks;
}

void runMenuItemCallback (void* context)
{
    auto* callback = static_cast<MenuItemCallback*> (context);
    (*callback)();
    delete callback;
}
} // namespace

@implementation NativeMacMenuItemTarget
- (void)menuItemSelected:(id)sender
{
    const auto& callbacks = menuItemCallbacks();
    const auto entry = callbacks.find ([sender tag]);

    // A copy runs later, so that the table may change before it does.
    if (entry != callbacks.end() && entry->second)
        dispatch_async_f (dispatch_get_main_queue(), new MenuItemCallback (entry->second), runMenuItemCallback);
}
@end
