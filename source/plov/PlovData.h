/*
 * Gathers the constant data of the product "KORVA Plov" as static constexpr members of one struct:
 * its name and plugin code, its four parameter specs, its three modes, its image and video file
 * names, and the centres and slider fractions of its knobs. Nothing here is computed; other code
 * reads these values.
 */
#pragma once

#include "editor/EditorDesign.h"
#include "foundation/ProductDataTypes.h"

#include <array>

namespace KorvaMini
{
/** Everything that is "KORVA Plov" rather than any product: identity, parameters, modes,
    artwork and video names, and the knob geometry in design units of the 2000 x 2200 canvas. */
struct PlovData
{
    static constexpr const char* productName = "KORVA Plov";
    static constexpr const char* pluginCode = "PLOV";

    // Each spec ties a parameter id to its display name and kind; the amount parameter is shown to
    // the user as "Plov".
    static constexpr std::array<ParameterSpec, 4> parameters {
        ParameterSpec { ParameterIds::mode, "Mode", ParameterKind::modeChoice, 0.0f, 0.0f, 2.0f },
        ParameterSpec { ParameterIds::amount, "Plov", ParameterKind::percent, 0.0f, 100.0f, 0.0f },
        ParameterSpec { ParameterIds::inputGain, "Input Gain", ParameterKind::decibels, -15.0f, 15.0f, 0.0f },
        ParameterSpec { ParameterIds::outputGain, "Output Gain", ParameterKind::decibels, -15.0f, 15.0f, 0.0f }
    };

    /** engineMode: the mode engine's algorithm. */
    static constexpr std::array<ModeSpec, 3> modes {
        ModeSpec { ModeSlot::egg, 0 }, ModeSpec { ModeSlot::chicken, 1 }, ModeSpec { ModeSlot::pizza, 4 }
    };

    static constexpr const char* overlayImage = "Plov-Baked-Overlay-Half.png";
    static constexpr const char* rightKnobImage = "Plov-Right-Knob-Half.png";
    static constexpr VideoClipSpec video { "Plov 2K.mp4", 2000, 1124, 100, 10 };

    // Sized by modes.size(), so there is one knob image entry per mode.
    static constexpr std::array<ModeKnobImage, modes.size()> modeKnobs {
        ModeKnobImage { "Plov-Left-Knob-Position-A-Half.png", 656, 500, { 406.5f, 250.25f }, 0 },
        ModeKnobImage { "Plov-Left-Knob-Position-B-Half.png", 500, 656, { 250.25f, 406.25f }, 2 },
        ModeKnobImage { "Plov-Left-Knob-Position-C-Half.png", 668, 500, { 250.25f, 250.25f }, 4 }
    };

    static constexpr DesignPoint leftKnobCentre { 576.0f, 1512.5f };
    static constexpr DesignPoint rightKnobCentre { 1400.0f, 1525.0f };
    static constexpr AmountKnobTurn amountKnobTurn = AmountKnobTurn::halfTurnFromRest;

    static constexpr LayoutFractions modeSlider { 0.0505f, 0.4943182f, 0.47500002f, 0.38636363f };
    static constexpr LayoutFractions amountSlider { 0.53125f, 0.53977275f, 0.3375f, 0.3068182f };

    // The two small knobs control the input and output gain parameters, whose ids also appear in
    // parameters above.
    static constexpr std::array<MiniKnobData, 2> miniKnobs {
        MiniKnobData { "Input", ParameterIds::inputGain, MiniKnobPlaces::darkIndicator, MiniKnobPlaces::left },
        MiniKnobData { "Output", ParameterIds::outputGain, MiniKnobPlaces::pinkIndicator, MiniKnobPlaces::right }
    };
};
} // namespace KorvaMini
