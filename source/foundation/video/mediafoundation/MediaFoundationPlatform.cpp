/*
 * Stands in for the platform's COM and Media Foundation entry points where neither Windows nor
 * macOS provides them. Apartment and start-up calls only change counted balances kept in the layer
 * state. Both attribute sets and media types are created as AttributeStore objects, and the source
 * reader comes from FfmpegSourceReader. MFStartup must succeed before MFCreateSourceReaderFromURL,
 * which refuses otherwise.
 */
#if ! defined(_WIN32) && ! defined(__APPLE__)

// The layer's free functions: apartments, start-up, object creation and helpers.

#include "foundation/video/mediafoundation/AttributeStore.h"
#include "foundation/video/mediafoundation/FfmpegSourceReader.h"
#include "foundation/video/mediafoundation/LayerControls.h"
#include "foundation/video/mediafoundation/LayerState.h"
#include "foundation/video/mediafoundation/MediaFoundationApi.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <new>

using namespace MediaFoundationLayer;

HRESULT CoInitializeEx (void*, DWORD concurrencyModel)
{
    if (concurrencyModel != COINIT_MULTITHREADED)
        return E_INVALIDARG;

    if (state::isThreadInOtherApartment())
        return RPC_E_CHANGED_MODE;

    // The first entry into the balance returns S_OK and nested entries return S_FALSE; each entry
    // needs its own CoUninitialize.
    return state::changeApartmentBalance (1) == 1 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    state::changeApartmentBalance (-1);
}

HRESULT PropVariantClear (PROPVARIANT* variant)
{
    if (variant == nullptr)
        return E_POINTER;

    PropVariantInit (variant);
    variant->vt = VT_EMPTY;
    return S_OK;
}

HRESULT MFStartup (ULONG version, DWORD)
{
    if (version != MF_VERSION || state::isStartupRefused())
        return E_FAIL;

    state::changeStartupBalance (1);
    return S_OK;
}

HRESULT MFShutdown()
{
    // Fails when the balance after the decrement is negative, that is, when no MFStartup is left
    // to match.
    return state::changeStartupBalance (-1) >= 0 ? S_OK : MF_E_PLATFORM_NOT_INITIALIZED;
}

HRESULT MFCreateAttributes (IMFAttributes** attributes, UINT32)
{
    if (attributes == nullptr)
        return E_POINTER;

    *attributes = new (std::nothrow) AttributeStore();
    return *attributes != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MFCreateMediaType (IMFMediaType** mediaType)
{
    if (mediaType == nullptr)
        return E_POINTER;

    *mediaType = new (std::nothrow) AttributeStore();
    return *mediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MFCreateSourceReaderFromURL (LPCWSTR url, IMFAttributes* attributes, IMFSourceReader** sourceReader)
{
    if (url == nullptr || sourceReader == nullptr)
        return E_POINTER;

    *sourceReader = nullptr;

    // Requires an MFStartup that no MFShutdown has matched yet.
    if (startupBalance() <= 0)
        return MF_E_PLATFORM_NOT_INITIALIZED;

    // Stays FALSE unless the getter stores the key's value; the getter's result is ignored.
    UINT32 videoProcessing = FALSE;

    if (attributes != nullptr)
        attributes->GetUINT32 (MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, &videoProcessing);

    return FfmpegSourceReader::create (juce::String (url).toRawUTF8(), videoProcessing != FALSE, sourceReader);
}

HRESULT MFGetStrideForBitmapInfoHeader (DWORD format, DWORD width, LONG* stride)
{
    if (stride == nullptr)
        return E_POINTER;

    if (format != MFVideoFormat_RGB32.Data1)
        return MF_E_INVALIDMEDIATYPE;

    // Keeps width * 4 within LONG; for example, a width of 1920 pixels gives a stride of 7680
    // bytes.
    if (width > static_cast<DWORD> (std::numeric_limits<LONG>::max() / 4))
        return E_INVALIDARG;

    *stride = static_cast<LONG> (width * 4);
    return S_OK;
}

#endif
