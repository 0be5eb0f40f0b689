#pragma once

// The Core Media time and sample buffer types and calls that the macOS video code uses, for
// systems without Core Media. A sample buffer is reference counted; the one that a copy call
// hands out is released with CFRelease.

#include "foundation/video/avfoundation/CoreVideoApi.h"

typedef std::int64_t CMTimeValue;
typedef std::int32_t CMTimeScale;
typedef std::uint32_t CMTimeFlags;
typedef std::int64_t CMTimeEpoch;

enum : CMTimeFlags
{
    kCMTimeFlags_Valid = 1u << 0
};

/** value / timescale seconds; meaningful only with the valid flag set. */
struct CMTime
{
    CMTimeValue value;
    CMTimeScale timescale;
    CMTimeFlags flags;
    CMTimeEpoch epoch;
};

typedef struct opaqueCMSampleBuffer* CMSampleBufferRef;

/** The decoded picture the sample carries, owned by the sample; null when it carries none. */
CVImageBufferRef CMSampleBufferGetImageBuffer (CMSampleBufferRef sample);
