#pragma once

#include <array>
#include <cstddef>

/** The vocabulary of a product's data header (source/<product>/<Product>Data.h): identity,
    parameters and modes. The processor skeleton, the parameter layout, the asset generator and
    the tests read a product only through its data header. Constant data; any thread. */
namespace KorvaMini
{
/** The maker of every product. The build reads these two lines as well. */
namespace Maker
{
inline constexpr const char* manufacturerName = "Varnow Audio";
inline constexpr const char* manufacturerCode = "VARN";
} // namespace Maker

/** Parameter identifiers of the family; each product uses some of them. */
namespace ParameterIds
{
inline constexpr const char* mode = "mode";
inline constexpr const char* amount = "amount";
inline constexpr const char* rise = "rise";
inline constexpr const char* fall = "fall";
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* outputGain = "outputGain";
} // namespace ParameterIds

enum class ParameterKind
{
    modeChoice, // the product's modes, by index; minimum and maximum are unused
    percent,    // a float shown as a whole number with "%"
    decibels    // a float shown with one decimal and "dB"
};

/** One host-visible parameter, in the host's order. Its default is also the value a processor
    reads when the parameter is missing or not a number. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum, maximum, defaultValue;
};

/** The five mode slots of the family, in index order; each product offers some of them. */
enum class ModeSlot
{
    egg,
    chicken,
    fish,
    mushroom,
    pizza
};

constexpr const char* modeSlotName (ModeSlot slot) noexcept
{
    switch (slot)
    {
        case ModeSlot::egg: return "Egg";
        case ModeSlot::chicken: return "Chicken";
        case ModeSlot::fish: return "Fish";
        case ModeSlot::mushroom: return "Mushroom";
        case ModeSlot::pizza: return "Pizza";
    }
    return "";
}

/** One entry of a product's "mode" choice: its slot (and so its name) and what the engine runs. */
struct ModeSpec
{
    ModeSlot slot;
    int engineMode;
};

constexpr bool sameText (const char* a, const char* b) noexcept
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

/** Index of a parameter in a product's table; the size of the table when it has none. */
template <std::size_t N>
constexpr int parameterIndex (const std::array<ParameterSpec, N>& parameters, const char* id) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        if (sameText (parameters[i].id, id))
            return (int) i;
    return (int) N;
}
} // namespace KorvaMini
