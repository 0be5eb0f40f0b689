/*
 * Keeps attributes as key-value pairs in a vector and answers the typed getters and setters of a
 * media type from them, so one object serves as attribute store and media type. Each key appears
 * at most once: a set replaces the value of an existing key, whatever type it held, and otherwise
 * appends. A get finds the key by linear search and succeeds only when the stored value has the
 * type asked for.
 */
#pragma once

#include "foundation/video/mediafoundation/ComObject.h"
#include "foundation/video/mediafoundation/MediaFoundationApi.h"

#include <utility>
#include <variant>
#include <vector>

namespace MediaFoundationLayer
{
/** Key-value store of typed attributes; serves as attribute store and as media type. */
class AttributeStore final : public ComObject<IMFMediaType>
{
public:
    HRESULT GetUINT32 (REFGUID key, UINT32* value) override { return get (key, value); }
    HRESULT GetUINT64 (REFGUID key, UINT64* value) override { return get (key, value); }
    HRESULT GetGUID (REFGUID key, GUID* value) override { return get (key, value); }
    HRESULT SetUINT32 (REFGUID key, UINT32 value) override { return set (key, value); }
    HRESULT SetUINT64 (REFGUID key, UINT64 value) override { return set (key, value); }
    HRESULT SetGUID (REFGUID key, REFGUID value) override { return set (key, value); }

private:
    using Value = std::variant<UINT32, UINT64, GUID>;

    template <typename T>
    HRESULT get (REFGUID key, T* value) const
    {
        if (value == nullptr)
            return E_POINTER;

        for (const auto& [entryKey, entryValue] : entries)
        {
            if (entryKey == key)
            {
                if (const auto* typed = std::get_if<T> (&entryValue))
                {
                    *value = *typed;
                    return S_OK;
                }

                // The key exists but holds another type, for instance a UINT32 stride read with
                // GetUINT64; this answer differs from the not-found one below.
                return MF_E_INVALIDTYPE;
            }
        }

        return MF_E_ATTRIBUTENOTFOUND;
    }

    template <typename T>
    HRESULT set (REFGUID key, T value)
    {
        for (auto& entry : entries)
        {
            if (entry.first == key)
            {
                entry.second = value;
                return S_OK;
            }
        }

        entries.emplace_back (key, value);
        return S_OK;
    }

    std::vector<std::pair<GUID, Value>> entries;
};
} // namespace MediaFoundationLayer
