// The Media Foundation platform part of VideoFrameReader. On Windows it compiles against the
// platform SDK; elsewhere against the stand-in layer in mediafoundation/, which decodes with
// FFmpeg. The build picks it or the macOS part (VideoFrameReaderMac.mm).

#include "foundation/video/VideoFrameReader.h"

#include "foundation/video/VideoClipFile.h"
#include "foundation/video/VideoFrameCopy.h"

#if JUCE_WINDOWS
#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#if JUCE_MSVC
#pragma comment(lib, "mfplat.lib")
#pragma comment(lib, "mfreadwrite.lib")
#pragma comment(lib, "mfuuid.lib")
#pragma comment(lib, "ole32.lib")
#endif
#else
#include "foundation/video/mediafoundation/MediaFoundationApi.h"
#endif

#include <cstdint>
#include <cstdlib>

namespace
{
/** Releases one reference when it goes out of scope. */
template <typename Interface>
struct ScopedRelease
{
    // Holds the reference to be released; COM out-parameters are passed &object and write into it
    // directly.
    Interface* object = nullptr;

    ScopedRelease() = default;
    // Copying would release the same reference twice.
    ScopedRelease (const ScopedRelease&) = delete;
    ScopedRelease& operator= (const ScopedRelease&) = delete;
    ~ScopedRelease()
    {
        if (object != nullptr)
            object->Release();
    }
};

// The first video stream of the source, as the DWORD the reader's methods take.
constexpr DWORD firstVideoStream = static_cast<DWORD> (MF_SOURCE_READER_FIRST_VIDEO_STREAM);
} // namespace

class VideoFrameReader::Impl
{
public:
    Impl()
    {
        // COM must be initialised on the thread before Media Foundation starts.
        const HRESULT com = CoInitializeEx (nullptr, COINIT_MULTITHREADED);
        // Only our own successful CoInitializeEx is recorded, so the destructor balances exactly
        // that one call.
        comInitialised = SUCCEEDED (com);

        // Another apartment on this thread still lets Media Foundation run; only our own
        // successful initialisation is ours to undo.
        if (SUCCEEDED (com) || com == RPC_E_CHANGED_MODE)
            mediaFoundationStarted = SUCCEEDED (MFStartup (MF_VERSION, MFSTARTUP_FULL));
    }

    // close releases the source reader while Media Foundation still runs; then MFShutdown and
    // CoUninitialize undo startup in reverse order.
    ~Impl()
    {
        close();

        if (mediaFoundationStarted)
            MFShutdown();

        if (comInitialised)
            CoUninitialize();
    }

    Impl (const Impl&) = delete;
    Impl& operator= (const Impl&) = delete;

    // Lets open refuse before any file is written when Media Foundation did not start.
    bool canDecode() const noexcept { return mediaFoundationStarted; }

    bool isOpen() const noexcept { return sourceReader != nullptr; }

    bool readNextFrame (juce::Image& destination)
    {
        if (sourceReader == nullptr)
            return false;

        // Two attempts allow one loop back at the end of the stream or one gap; after two without
        // a frame the call returns false with destination untouched.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            DWORD streamIndex = 0, flags = 0;
            LONGLONG timestamp = 0;
            ScopedRelease<IMFSample> sample;

            // Blocks until the reader delivers a sample, a gap or the end of the stream.
            if (FAILED (sourceReader->ReadSample (firstVideoStream, 0, &streamIndex, &flags, &timestamp, &sample.object)))
                return false;

            // Size and stride may change mid-stream, so they are re-read before this sample is
            // copied.
            if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0)
                readMediaType();

            if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0)
            {
                // Returning to position 0 makes the next attempt read the first frame, which is
                // how playback loops.
                seekToStart();
                continue;
            }

            // No sample without the end of the stream: a gap; the next attempt reads on.
            if (sample.object == nullptr)
                continue;

            return copySample (*sample.object, destination);
        }

        return false;
    }

    void close()
    {
        // The member is cleared before Release, so isOpen reports false from then on.
        if (auto* reader = sourceReader)
        {
            sourceReader = nullptr;
            reader->Release();
        }

        // The reader is released first, so it no longer has the file open when forget deletes it.
        clip.forget();
        // Zeroed sizes make a later open depend on readMediaType finding a new frame size.
        width = height = stride = 0;
    }

    /** A source reader of clip's file. */
    bool openClip()
    {
        ScopedRelease<IMFAttributes> attributes;

        // Initial room for one attribute.
        if (FAILED (MFCreateAttributes (&attributes.object, 1)))
            return false;

        // Media Foundation converts the decoder's pictures to the RGB32 asked for below.
        attributes.object->SetUINT32 (MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, TRUE);

        // sourceReader is set here even if a later step fails; open then calls close, which
        // releases it.
        if (FAILED (MFCreateSourceReaderFromURL (clip.getFile().getFullPathName().toWideCharPointer(), attributes.object,
                                                 &sourceReader)))
            return false;

        // Deselecting every stream first leaves only the video stream selected, so no other stream
        // gets decoded; the result of this call is not checked.
        sourceReader->SetStreamSelection (static_cast<DWORD> (MF_SOURCE_READER_ALL_STREAMS), FALSE);

        if (FAILED (sourceReader->SetStreamSelection (firstVideoStream, TRUE)))
            return false;

        ScopedRelease<IMFMediaType> type;

        // Asks for RGB32, the 32-bit blue, green, red, ignored-byte layout that copyFrameToImage
        // reads.
        if (FAILED (MFCreateMediaType (&type.object)) || FAILED (type.object->SetGUID (MF_MT_MAJOR_TYPE, MFMediaType_Video))
            || FAILED (type.object->SetGUID (MF_MT_SUBTYPE, MFVideoFormat_RGB32))
            || FAILED (sourceReader->SetCurrentMediaType (firstVideoStream, nullptr, type.object)))
            return false;

        readMediaType();
        // A type without a frame size leaves width or height at 0, so open fails.
        return width != 0 && height != 0;
    }

    Vostrel::OpenClip clip;

private:
    void readMediaType()
    {
        ScopedRelease<IMFMediaType> type;

        if (FAILED (sourceReader->GetCurrentMediaType (firstVideoStream, &type.object)))
            return;

        UINT64 frameSize = 0;

        if (SUCCEEDED (type.object->GetUINT64 (MF_MT_FRAME_SIZE, &frameSize)))
        {
            // MF_MT_FRAME_SIZE packs width into the high 32 bits and height into the low;
            // 1920×1080 is 0x0000078000000438.
            width = static_cast<std::int32_t> (static_cast<UINT32> (frameSize >> 32));
            height = static_cast<std::int32_t> (static_cast<UINT32> (frameSize & 0xffffffffu));
        }

        UINT32 defaultStride = 0;

        if (SUCCEEDED (type.object->GetUINT32 (MF_MT_DEFAULT_STRIDE, &defaultStride)))
        {
            // The attribute stores a signed stride in a UINT32; the cast restores the sign, so
            // 0xFFFFF100 becomes -3840, a bottom-up picture.
            stride = static_cast<std::int32_t> (defaultStride);
        }
        else
        {
            LONG computed = 0;
            // Computes the RGB32 stride for this width; the returned status is not checked, and
            // computed stays 0 if nothing is written to it.
            MFGetStrideForBitmapInfoHeader (MFVideoFormat_RGB32.Data1, static_cast<DWORD> (width), &computed);
            stride = static_cast<std::int32_t> (computed);
        }

        // Last resort: packed rows of four bytes per pixel, stored top-down.
        if (stride == 0)
            stride = width * 4;

        UINT64 rate = 0;

        // MF_MT_FRAME_RATE packs the numerator high and the denominator low; 30000/1001 gives
        // about 29.97. A zero denominator leaves the previous rate, which is 0 after close.
        if (SUCCEEDED (type.object->GetUINT64 (MF_MT_FRAME_RATE, &rate)) && static_cast<UINT32> (rate & 0xffffffffu) != 0)
            clip.setFrameRate (static_cast<double> (static_cast<UINT32> (rate >> 32))
                               / static_cast<double> (static_cast<UINT32> (rate & 0xffffffffu)));
    }

    void seekToStart()
    {
        // The position is in 100-nanosecond units; GUID_NULL selects that time format.
        PROPVARIANT position;
        PropVariantInit (&position);
        position.vt = VT_I8;
        position.hVal.QuadPart = 0;
        sourceReader->SetCurrentPosition (GUID_NULL, position);
        PropVariantClear (&position);
    }

    bool copySample (IMFSample& sample, juce::Image& destination)
    {
        {
            // This scope releases the 2D buffer before the contiguous fallback asks for another
            // buffer.
            ScopedRelease<IMFMediaBuffer> buffer;
            ScopedRelease<IMF2DBuffer> picture;

            // A 2D buffer gives the top row and a signed pitch directly, with no conversion.
            if (SUCCEEDED (sample.GetBufferByIndex (0, &buffer.object))
                && SUCCEEDED (buffer.object->QueryInterface (IID_PPV_ARGS (&picture.object))))
            {
                BYTE* topRow = nullptr;
                LONG pitch = 0;

                if (FAILED (picture.object->Lock2D (&topRow, &pitch)))
                    return false;

                Vostrel::copyFrameToImage (topRow, width, height, pitch, destination);
                // Unlocked before returning true, so the buffer is never left locked.
                picture.object->Unlock2D();
                return true;
            }
        }

        ScopedRelease<IMFMediaBuffer> contiguous;

        // Used when the sample's buffer has no 2D interface.
        if (FAILED (sample.ConvertToContiguousBuffer (&contiguous.object)))
            return false;

        BYTE* start = nullptr;
        DWORD maxLength = 0, currentLength = 0;

        if (FAILED (contiguous.object->Lock (&start, &maxLength, &currentLength)))
            return false;

        // A buffer shorter than the current type's picture is not read past its end.
        const bool fits = width <= 0 || height <= 0
                          || std::int64_t { height - 1 } * std::abs (std::int64_t { stride }) + std::int64_t { width } * 4
                                 <= std::int64_t { currentLength };

        // Row r starts at r × |stride| and the last row needs width × 4 bytes; 640×480 with stride
        // 2560 needs 479 × 2560 + 2560 = 1228800 bytes. The products are taken in 64 bits, and a
        // non-positive size passes because copyFrameToImage then reads nothing.
        if (fits)
            Vostrel::copyFrameToImage (Vostrel::topRowOfContiguousFrame (start, height, stride), width, height, stride,
                                       destination);

        // Unlocked whether or not the frame was copied.
        contiguous.object->Unlock();
        return fits;
    }

    // True only when this object's own CoInitializeEx succeeded.
    bool comInitialised = false;
    bool mediaFoundationStarted = false;
    // Owns one reference while a clip is open; null means closed.
    IMFSourceReader* sourceReader = nullptr;
    std::int32_t width = 0, height = 0;
    // Signed: negative for a picture stored bottom-up.
    std::int32_t stride = 0;
};

#include "foundation/video/VideoFrameReaderMembers.h"
