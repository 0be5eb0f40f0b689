#pragma once

// The few COM types, results and calls that the video frame reader uses, declared for systems
// without COM. Only their contracts matter: an HRESULT is negative on failure, an interface
// object is reference counted and is freed by its last Release.

#include <cstdint>
#include <cstring>
#include <type_traits>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = int;
using VARTYPE = std::uint16_t;
using LPCWSTR = const wchar_t*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define SUCCEEDED(hr) (static_cast<HRESULT> (hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT> (hr) < 0)

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT> (0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT> (0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT> (0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT> (0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT> (0x8007000Eu);
/** CoInitializeEx: the thread already belongs to an apartment of another concurrency model. */
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT> (0x80010106u);

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

using IID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;

inline bool operator== (REFGUID a, REFGUID b) noexcept
{
    return std::memcmp (&a, &b, sizeof (GUID)) == 0;
}
inline bool operator!= (REFGUID a, REFGUID b) noexcept
{
    return ! (a == b);
}

inline constexpr GUID GUID_NULL {};

/** Every interface names its identifier and the interface it extends, so that QueryInterface
    can answer for the whole chain. */
struct IUnknown
{
    using Parent = void;
    static constexpr IID interfaceId { 0x84ef0bb9, 0xbb3b, 0x4218, { 0x8d, 0x69, 0xe8, 0xef, 0xce, 0xc1, 0x85, 0x78 } };

    virtual HRESULT QueryInterface (REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

namespace MediaFoundationLayer
{
template <typename Interface>
REFIID interfaceIdOf (Interface**) noexcept
{
    static_assert (std::is_base_of_v<IUnknown, Interface>);
    return Interface::interfaceId;
}
} // namespace MediaFoundationLayer

#define IID_PPV_ARGS(pointerToInterfacePointer)                                                                                  \
    ::MediaFoundationLayer::interfaceIdOf (pointerToInterfacePointer), reinterpret_cast<void**> (pointerToInterfacePointer)

// Apartments are counted per thread; every successful CoInitializeEx needs one CoUninitialize.
enum : DWORD
{
    COINIT_MULTITHREADED = 0x0
};

HRESULT CoInitializeEx (void* reserved, DWORD concurrencyModel);
void CoUninitialize();

union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

enum : VARTYPE
{
    VT_EMPTY = 0,
    VT_I8 = 20
};

struct PROPVARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LARGE_INTEGER hVal;
    };
};

using REFPROPVARIANT = const PROPVARIANT&;

inline void PropVariantInit (PROPVARIANT* variant) noexcept
{
    std::memset (variant, 0, sizeof (PROPVARIANT));
}
HRESULT PropVariantClear (PROPVARIANT* variant);
