#pragma once

// The media platform calls, attributes, formats and flags that the video frame reader uses, for
// systems without Media Foundation. Decoding is done with FFmpeg; pictures come out as 32-bit
// pixels, blue, green, red and an undefined fourth byte in memory.

#include "foundation/video/mediafoundation/MediaFoundationInterfaces.h"

// Failures of this layer; callers test them only with FAILED.
constexpr HRESULT MF_E_INVALIDREQUEST = static_cast<HRESULT> (0xC00D36B2u);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = static_cast<HRESULT> (0xC00D36B3u);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = static_cast<HRESULT> (0xC00D36B4u);
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = static_cast<HRESULT> (0xC00D36E6u);
constexpr HRESULT MF_E_INVALIDTYPE = static_cast<HRESULT> (0xC00D36E7u);
constexpr HRESULT MF_E_PLATFORM_NOT_INITIALIZED = static_cast<HRESULT> (0xC00D36B0u);

constexpr ULONG MF_VERSION = 0x00020070;
constexpr DWORD MFSTARTUP_FULL = 0;

/** Counted: every successful MFStartup needs one MFShutdown. */
HRESULT MFStartup (ULONG version, DWORD flags);
HRESULT MFShutdown();

HRESULT MFCreateAttributes (IMFAttributes** attributes, UINT32 initialSize);
HRESULT MFCreateMediaType (IMFMediaType** mediaType);
HRESULT MFCreateSourceReaderFromURL (LPCWSTR url, IMFAttributes* attributes, IMFSourceReader** sourceReader);

/** The minimum row length in bytes of a picture of the given format code and width. */
HRESULT MFGetStrideForBitmapInfoHeader (DWORD format, DWORD width, LONG* stride);

enum MF_SOURCE_READER_CONSTANTS : DWORD
{
    MF_SOURCE_READER_FIRST_VIDEO_STREAM = 0xFFFFFFFC,
    MF_SOURCE_READER_ALL_STREAMS = 0xFFFFFFFE
};

enum MF_SOURCE_READER_FLAG : DWORD
{
    MF_SOURCE_READERF_ENDOFSTREAM = 0x2,
    MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED = 0x20
};

/** Source reader creation: UINT32, TRUE lets the reader convert decoded pictures to RGB32. */
inline constexpr GUID MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING {
    0xb481cedb, 0x5a1e, 0x434b, { 0xad, 0xbb, 0x38, 0x5e, 0x25, 0x2c, 0x42, 0x17 }
};

// Media type attributes.
/** GUID: the major type. */
inline constexpr GUID MF_MT_MAJOR_TYPE { 0x125593c4, 0xb841, 0x40d2, { 0xbb, 0x21, 0xd3, 0xb5, 0x4d, 0x61, 0x9d, 0xa2 } };
/** GUID: the pixel format. */
inline constexpr GUID MF_MT_SUBTYPE { 0x632866c6, 0xc40a, 0x4d8d, { 0xa1, 0xd9, 0xe2, 0xa8, 0xe7, 0xbd, 0x4c, 0xa7 } };
/** UINT64: width in the upper 32 bits, height in the lower 32 bits. */
inline constexpr GUID MF_MT_FRAME_SIZE { 0x26ba0a96, 0x0a30, 0x4249, { 0x8e, 0x29, 0x0f, 0xa6, 0xb0, 0xab, 0xba, 0xab } };
/** UINT32 holding a signed row length in bytes; negative for pictures stored bottom-up. */
inline constexpr GUID MF_MT_DEFAULT_STRIDE { 0xf0aadefd, 0x2735, 0x435f, { 0x8f, 0x28, 0xb9, 0x14, 0x5b, 0x20, 0x2a, 0x50 } };
/** UINT64: numerator in the upper 32 bits, denominator in the lower 32 bits. */
inline constexpr GUID MF_MT_FRAME_RATE { 0x1a92fc7d, 0x2f6d, 0x4ec6, { 0xbd, 0x8e, 0xe0, 0x17, 0x76, 0xb2, 0xcf, 0x0a } };

inline constexpr GUID MFMediaType_Video { 0xf77fd18f, 0x4997, 0x4183, { 0xac, 0xd2, 0xcf, 0xdc, 0x9e, 0x08, 0x6a, 0xad } };
/** 32-bit pixels; its first 32 bits are the format code of MFGetStrideForBitmapInfoHeader. */
inline constexpr GUID MFVideoFormat_RGB32 { 22, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
