#pragma once

// What the layer's asset, track and reader know of each other beyond the platform's interface.

#include "foundation/video/avfoundation/AVFoundationApi.h"

namespace FfmpegVideo
{
class Decoder;
}

@interface AVAssetTrack ()
/** A video track of the first video stream of the file at path, which stream describes. */
- (id)initWithVideoOf:(const FfmpegVideo::Decoder&)stream path:(NSString*)path;
- (NSString*)filePath;
@end

@interface AVAssetReaderOutput ()
- (AVAssetReader*)reader;
- (void)setReader:(AVAssetReader*)owner;
/** Opens the output's decoding; false when it cannot decode. */
- (BOOL)startDecoding;
@end

@interface AVAssetReader ()
/** Ends reading: completed at the end of the track, failed (with an error) otherwise. */
- (void)markFinished:(BOOL)completed;
@end
