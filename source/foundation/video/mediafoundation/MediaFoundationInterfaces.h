#pragma once

// The media interfaces that the video frame reader uses: attribute stores and media types,
// media buffers with optional two-dimensional access, samples and the synchronous source reader.

#include "foundation/video/mediafoundation/ComBase.h"

struct IMFAttributes : IUnknown
{
    using Parent = IUnknown;
    static constexpr IID interfaceId { 0x2f206299, 0x04d9, 0x4800, { 0x9c, 0xad, 0xcc, 0x46, 0xfe, 0x74, 0x30, 0x0b } };

    /** Each getter fails when the key is missing or holds a value of another type. */
    virtual HRESULT GetUINT32 (REFGUID key, UINT32* value) = 0;
    virtual HRESULT GetUINT64 (REFGUID key, UINT64* value) = 0;
    virtual HRESULT GetGUID (REFGUID key, GUID* value) = 0;
    virtual HRESULT SetUINT32 (REFGUID key, UINT32 value) = 0;
    virtual HRESULT SetUINT64 (REFGUID key, UINT64 value) = 0;
    virtual HRESULT SetGUID (REFGUID key, REFGUID value) = 0;
};

struct IMFMediaType : IMFAttributes
{
    using Parent = IMFAttributes;
    static constexpr IID interfaceId { 0x39a958d1, 0x9448, 0x492a, { 0x8d, 0x57, 0x25, 0x1e, 0x83, 0x08, 0xe0, 0xab } };
};

/** A block of memory; Lock gives its start (a picture in it is stored with the default stride
    of its media type) until the matching Unlock. */
struct IMFMediaBuffer : IUnknown
{
    using Parent = IUnknown;
    static constexpr IID interfaceId { 0xa40e0812, 0xdfd5, 0x439a, { 0x9b, 0x09, 0xdd, 0x38, 0x4b, 0x3f, 0x4e, 0x57 } };

    virtual HRESULT Lock (BYTE** start, DWORD* maxLength, DWORD* currentLength) = 0;
    virtual HRESULT Unlock() = 0;
};

/** Direct access to a picture buffer: the address of the top row and the signed distance from
    one row to the next (negative for a picture stored bottom-up). */
struct IMF2DBuffer : IUnknown
{
    using Parent = IUnknown;
    static constexpr IID interfaceId { 0x88b23c0e, 0x09dd, 0x41f2, { 0x9f, 0x97, 0x8d, 0x2d, 0xab, 0x8f, 0xc2, 0x96 } };

    virtual HRESULT Lock2D (BYTE** scanline0, LONG* pitch) = 0;
    virtual HRESULT Unlock2D() = 0;
};

struct IMFSample : IUnknown
{
    using Parent = IUnknown;
    static constexpr IID interfaceId { 0xee7cdd89, 0x09dc, 0x46fa, { 0xb8, 0x19, 0x9c, 0xc3, 0x93, 0x00, 0x81, 0xe4 } };

    virtual HRESULT GetBufferByIndex (DWORD index, IMFMediaBuffer** buffer) = 0;
    virtual HRESULT ConvertToContiguousBuffer (IMFMediaBuffer** buffer) = 0;
};

struct IMFSourceReader : IUnknown
{
    using Parent = IUnknown;
    static constexpr IID interfaceId { 0x41de7b8a, 0xd12f, 0x43ad, { 0xad, 0x8e, 0x42, 0x39, 0x5f, 0x8e, 0x14, 0xd6 } };

    virtual HRESULT SetStreamSelection (DWORD streamIndex, BOOL selected) = 0;
    virtual HRESULT GetCurrentMediaType (DWORD streamIndex, IMFMediaType** mediaType) = 0;
    virtual HRESULT SetCurrentMediaType (DWORD streamIndex, DWORD* reserved, IMFMediaType* mediaType) = 0;
    virtual HRESULT SetCurrentPosition (REFGUID timeFormat, REFPROPVARIANT position) = 0;

    /** Synchronous: decodes the next sample of the stream. At the end of the stream it succeeds
        with MF_SOURCE_READERF_ENDOFSTREAM in the flags and no sample. */
    virtual HRESULT ReadSample (DWORD streamIndex, DWORD controlFlags, DWORD* actualStreamIndex, DWORD* streamFlags,
                                LONGLONG* timestamp, IMFSample** sample) = 0;
};
