#pragma once

// The AVFoundation classes, with the Core Media, Core Video, dispatch and Foundation parts they
// bring, that the macOS video frame reader uses, for systems without them. Decoding is done
// with FFmpeg; an asset offers the first video stream of a local MP4 file as its video track,
// and a track output hands out 32-bit BGRA pixel buffers, rows from top to bottom.

#include "foundation/video/avfoundation/AppKitApi.h"
#include "foundation/video/avfoundation/CoreMediaApi.h"
#include "foundation/video/avfoundation/DispatchApi.h"

typedef NSString* AVMediaType;

namespace AVFoundationLayer
{
NSString* mediaTypeVideo();
}

#define AVMediaTypeVideo (::AVFoundationLayer::mediaTypeVideo())

@class AVAssetTrack;

@interface AVAsset : NSObject {
    NSArray* tracks;
}
/** Autoreleased; empty when the asset has no track of that type. */
- (NSArray*)tracksWithMediaType:(AVMediaType)mediaType;
@end

/** An asset of a local file. Like the platform's, it is made for any file URL, however the file
    turns out; a file that cannot be parsed simply has no tracks. */
@interface AVURLAsset : AVAsset {
    NSURL* url;
}
- (id)initWithURL:(NSURL*)URL options:(NSDictionary*)options;
- (NSURL*)URL;
@end

@interface AVAssetTrack : NSObject {
    NSString* mediaType;
    NSString* filePath;
    float nominalFrameRate;
    CMTime minFrameDuration;
}
- (AVMediaType)mediaType;
/** 0 when the track states no rate. */
- (float)nominalFrameRate;
/** Invalid when the track states no rate. */
- (CMTime)minFrameDuration;
@end

typedef enum
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading,
    AVAssetReaderStatusCompleted,
    AVAssetReaderStatusFailed,
    AVAssetReaderStatusCancelled
} AVAssetReaderStatus;

@class AVAssetReader;

@interface AVAssetReaderOutput : NSObject {
    AVAssetReader* reader;
    void* decoding;
    BOOL alwaysCopiesSampleData;
}
/** The next decoded sample, owned by the caller (CFRelease); null at the end of the track or
    when the reader failed. Only for an output added to a reader that started reading. */
- (CMSampleBufferRef)copyNextSampleBuffer;
- (BOOL)alwaysCopiesSampleData;
- (void)setAlwaysCopiesSampleData:(BOOL)copies;
@end

@interface AVAssetReaderTrackOutput : AVAssetReaderOutput {
    AVAssetTrack* track;
    NSDictionary* outputSettings;
}
/** The settings must ask for kCVPixelFormatType_32BGRA under kCVPixelBufferPixelFormatTypeKey;
    nil otherwise. */
- (id)initWithTrack:(AVAssetTrack*)track outputSettings:(NSDictionary*)outputSettings;
- (AVAssetTrack*)track;
@end

@interface AVAssetReader : NSObject {
    AVAsset* asset;
    NSArray* outputs;
    AVAssetReaderStatus status;
    NSError* error;
}
/** nil, with an autoreleased error when outError is given, for a missing asset. */
- (id)initWithAsset:(AVAsset*)asset error:(NSError**)outError;
- (AVAsset*)asset;
/** YES for a track output of this reader's asset, before reading starts. */
- (BOOL)canAddOutput:(AVAssetReaderOutput*)output;
- (void)addOutput:(AVAssetReaderOutput*)output;
/** Once per reader; NO, with the status failed and an error, when decoding cannot start. */
- (BOOL)startReading;
- (AVAssetReaderStatus)status;
- (NSError*)error;
@end
