#pragma once

// The layer's sample and pixel buffers behind CMSampleBufferRef and CVPixelBufferRef.

#include "foundation/video/avfoundation/CoreMediaApi.h"

/** A picture of 32-bit BGRA pixels, rows from top to bottom with bytesPerRow between them. */
@interface KorvaLayerPixelBuffer : NSObject {
@public
    std::uint8_t* bytes;
    std::size_t width, height, bytesPerRow;
    int locks;
    CVOptionFlags lockFlags;
}
/** Copies rows of width x 4 bytes each, setting every alpha byte to 0 and filling each row's
    padding with a colour no picture has here, so that a reader ignoring either shows it. */
- (id)initWithRows:(const std::uint8_t*)rows width:(std::size_t)w height:(std::size_t)h padding:(std::size_t)padding;
@end

@interface KorvaLayerSampleBuffer : NSObject {
    KorvaLayerPixelBuffer* picture;
}
/** Takes over the caller's reference of the picture. */
- (id)initWithPicture:(KorvaLayerPixelBuffer*)picture;
- (KorvaLayerPixelBuffer*)picture;
@end
