#pragma once

// The Core Video pixel buffer calls and constants that the macOS video code uses, for systems
// without Core Video. A pixel buffer's memory is reachable only while its base address is locked.

#include "foundation/video/avfoundation/FoundationApi.h"

typedef const void* CFTypeRef;
typedef const struct opaqueCFString* CFStringRef;

/** Releases one reference of a reference-counted platform object. */
void CFRelease (CFTypeRef object);
CFTypeRef CFRetain (CFTypeRef object);

typedef struct opaqueCVBuffer* CVBufferRef;
typedef CVBufferRef CVImageBufferRef;
typedef CVImageBufferRef CVPixelBufferRef;

typedef std::int32_t CVReturn;
typedef std::uint64_t CVOptionFlags;
typedef std::uint32_t OSType;

enum : CVReturn
{
    kCVReturnSuccess = 0,
    kCVReturnError = -6660,
    kCVReturnInvalidArgument = -6661
};

enum : CVOptionFlags
{
    kCVPixelBufferLock_ReadOnly = 0x00000001
};

enum : OSType
{
    /** 32-bit pixels, blue, green, red, alpha in memory. */
    kCVPixelFormatType_32BGRA = 0x42475241
};

namespace AVFoundationLayer
{
CFStringRef pixelBufferPixelFormatTypeKey();
}

/** Output settings key: the pixel format wanted, a number holding an OSType. */
#define kCVPixelBufferPixelFormatTypeKey (::AVFoundationLayer::pixelBufferPixelFormatTypeKey())

/** Locks are counted; each needs an unlock with the same flags. */
CVReturn CVPixelBufferLockBaseAddress (CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress (CVPixelBufferRef buffer, CVOptionFlags unlockFlags);
/** The top row of the picture; null while the buffer is not locked. */
void* CVPixelBufferGetBaseAddress (CVPixelBufferRef buffer);
std::size_t CVPixelBufferGetWidth (CVPixelBufferRef buffer);
std::size_t CVPixelBufferGetHeight (CVPixelBufferRef buffer);
/** Distance from one row to the next; may exceed width x 4. */
std::size_t CVPixelBufferGetBytesPerRow (CVPixelBufferRef buffer);
