#pragma once

// Reference counting and interface lookup shared by the layer's objects.

#include "foundation/video/mediafoundation/ComBase.h"
#include "foundation/video/mediafoundation/LayerState.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace MediaFoundationLayer
{
/** Implements IUnknown for an object that offers the given interfaces (and those they extend).
    Created with one reference, which the creator hands on; the last Release deletes it. */
template <typename... Interfaces>
class ComObject : public Interfaces...
{
public:
    ComObject() noexcept { state::ledger.objectCreated(); }
    ~ComObject() override { state::ledger.objectDestroyed(); }

    ComObject (const ComObject&) = delete;
    ComObject& operator= (const ComObject&) = delete;

    HRESULT QueryInterface (REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;

        void* found = nullptr;
        ((found = (found != nullptr ? found : find<Interfaces> (static_cast<Interfaces*> (this), iid))), ...);
        *object = found;

        if (found == nullptr)
            return E_NOINTERFACE;

        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return ++references; }

    ULONG Release() override
    {
        const ULONG remaining = --references;

        if (remaining == 0)
            delete this;

        return remaining;
    }

private:
    template <typename Interface>
    static void* find (Interface* self, REFIID iid) noexcept
    {
        if (iid == Interface::interfaceId)
            return self;

        if constexpr (std::is_void_v<typename Interface::Parent>)
            return nullptr;
        else
            return find<typename Interface::Parent> (self, iid);
    }

    std::atomic<ULONG> references { 1 };
};

/** Owns one reference of an interface object. */
template <typename Interface>
class ComReference
{
public:
    ComReference() noexcept = default;
    /** Takes over a reference the caller owns. */
    explicit ComReference (Interface* owned) noexcept : object (owned) {}
    ~ComReference() { reset(); }

    ComReference (ComReference&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    ComReference& operator= (ComReference&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            object = std::exchange (other.object, nullptr);
        }
        return *this;
    }

    Interface* get() const noexcept { return object; }
    Interface* operator->() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    /** Hands out a new reference, as an interface getter does. */
    Interface* share() const noexcept
    {
        if (object != nullptr)
            object->AddRef();
        return object;
    }

    void reset() noexcept
    {
        if (auto* old = std::exchange (object, nullptr))
            old->Release();
    }

private:
    Interface* object = nullptr;
};
} // namespace MediaFoundationLayer
