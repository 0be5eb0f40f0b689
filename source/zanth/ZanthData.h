#pragma once

#include "editor/EditorDesign.h"
#include "foundation/ProductDataTypes.h"

#include <array>

namespace KorvaMini
{
/** Everything that is "KORVA Zanth" rather than any product: identity, parameters, modes,
    artwork and video names, and the knob geometry in design units of the 2000 x 2200 canvas.
    It has no small knobs. */
struct ZanthData
{
    static constexpr const char* productName = "KORVA Zanth";
    static constexpr const char* pluginCode = "ZNTH";

    static constexpr std::array<ParameterSpec, 2> parameters {
        ParameterSpec { ParameterIds::mode, "Mode", ParameterKind::modeChoice, 0.0f, 0.0f, 0.0f },
        ParameterSpec { ParameterIds::amount, "Zanth", ParameterKind::percent, 0.0f, 100.0f, 0.0f }
    };

    /** engineMode: the mode engine's algorithm. */
    static constexpr std::array<ModeSpec, 3> modes {
        ModeSpec { ModeSlot::chicken, 1 }, ModeSpec { ModeSlot::mushroom, 3 }, ModeSpec { ModeSlot::pizza, 4 }
    };

    static constexpr const char* overlayImage = "Zanth-Baked-Overlay-Half.png";
    static constexpr const char* rightKnobImage = "Zanth-Right-Knob-Half.png";
    static constexpr VideoClipSpec video { "Zanth 2K.mp4", 2000, 1100, 200, 10 };

    static constexpr std::array<ModeKnobImage, modes.size()> modeKnobs {
        ModeKnobImage { "Zanth-Left-Knob-Position-A-Half.png", 661, 488, { 410.75f, 244.0f }, 0 },
        ModeKnobImage { "Zanth-Left-Knob-Position-B-Half.png", 487, 652, { 243.75f, 406.25f }, 2 },
        ModeKnobImage { "Zanth-Left-Knob-Position-C-Half.png", 655, 488, { 247.25f, 244.0f }, 4 }
    };

    static constexpr DesignPoint leftKnobCentre { 581.25f, 1509.25f };
    static constexpr DesignPoint rightKnobCentre { 1396.25f, 1518.75f };
    static constexpr AmountKnobTurn amountKnobTurn = AmountKnobTurn::sweepIntoRest;

    static constexpr LayoutFractions modeSlider { 0.053125f, 0.49284092f, 0.47500002f, 0.38636363f };
    static constexpr LayoutFractions amountSlider { 0.529375f, 0.5369318f, 0.3375f, 0.3068182f };

    static constexpr std::array<MiniKnobData, 0> miniKnobs {};
};
} // namespace KorvaMini
