#pragma once

#include "editor/EditorDesign.h"
#include "foundation/ProductDataTypes.h"

#include <array>

namespace KorvaMini
{
/** Everything that is "KORVA Quib" rather than any product: identity, parameters, modes,
    artwork and video names, and the knob geometry in design units of the 2000 x 2200 canvas.
    Its processor, the shared editor, the asset generator, the tests and the build (identity
    lines) all read it from here. */
struct QuibData
{
    static constexpr const char* productName = "KORVA Quib";
    static constexpr const char* pluginCode = "QUIB";

    static constexpr std::array<ParameterSpec, 4> parameters {
        ParameterSpec { ParameterIds::mode, "Mode", ParameterKind::modeChoice, 0.0f, 0.0f, 0.0f },
        ParameterSpec { ParameterIds::amount, "Quib", ParameterKind::percent, 0.0f, 100.0f, 0.0f },
        ParameterSpec { ParameterIds::rise, "Rise", ParameterKind::percent, 0.0f, 200.0f, 100.0f },
        ParameterSpec { ParameterIds::fall, "Fall", ParameterKind::percent, 0.0f, 200.0f, 36.0f }
    };

    /** Mode i plays noise recording i (the engine's own order). */
    static constexpr std::array<ModeSpec, 5> modes {
        ModeSpec { ModeSlot::egg, 0 }, ModeSpec { ModeSlot::chicken, 1 }, ModeSpec { ModeSlot::fish, 2 },
        ModeSpec { ModeSlot::mushroom, 3 }, ModeSpec { ModeSlot::pizza, 4 }
    };

    static constexpr const char* overlayImage = "Quib-Baked-Overlay-Half.png";
    static constexpr const char* rightKnobImage = "Quib-Right-Knob-Half.png";
    static constexpr VideoClipSpec video { "Quib 2K.mp4", 2000, 1124, 100, 10 };

    /** The left knob in each mode position, index = mode. */
    static constexpr std::array<ModeKnobImage, modes.size()> modeKnobs {
        ModeKnobImage { "Quib-Left-Knob-Position-A-Half.png", 662, 500, { 412.25f, 250.25f }, 0 },
        ModeKnobImage { "Quib-Left-Knob-Position-B-Half.png", 559, 556, { 307.25f, 308.0f }, 1 },
        ModeKnobImage { "Quib-Left-Knob-Position-C-Half.png", 500, 667, { 250.25f, 417.25f }, 2 },
        ModeKnobImage { "Quib-Left-Knob-Position-D-Half.png", 558, 558, { 248.5f, 306.5f }, 3 },
        ModeKnobImage { "Quib-Left-Knob-Position-E-Half.png", 663, 500, { 250.25f, 250.25f }, 4 }
    };

    static constexpr DesignPoint leftKnobCentre { 580.25f, 1523.0f };
    static constexpr DesignPoint rightKnobCentre { 1400.0f, 1524.75f };
    static constexpr AmountKnobTurn amountKnobTurn = AmountKnobTurn::halfTurnFromRest;

    static constexpr LayoutFractions modeSlider { 0.052625004f, 0.4990909f, 0.47500002f, 0.38636363f };
    static constexpr LayoutFractions amountSlider { 0.53125f, 0.5396591f, 0.3375f, 0.3068182f };

    static constexpr std::array<MiniKnobData, 2> miniKnobs {
        MiniKnobData { "Rise", ParameterIds::rise, MiniKnobPlaces::darkIndicator, MiniKnobPlaces::left },
        MiniKnobData { "Fall", ParameterIds::fall, MiniKnobPlaces::pinkIndicator, MiniKnobPlaces::right }
    };
};
} // namespace KorvaMini
