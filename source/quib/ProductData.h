#pragma once

#include "editor/EditorDesign.h"

#include <array>

/** What the shared editor needs to know about KORVA Quib: its artwork, video, modes, knob
    geometry (design units of the 2000 x 2200 canvas) and small knobs. */
struct ProductData
{
    static constexpr const char* overlayImage = "Quib-Baked-Overlay-Half.png";
    static constexpr const char* rightKnobImage = "Quib-Right-Knob-Half.png";
    static constexpr const char* videoClip = "Quib 2K.mp4";

    static constexpr int numModes = 5;

    /** Left knob in each mode position, index = mode. */
    static constexpr std::array<const char*, numModes> knobPositionImages {
        "Quib-Left-Knob-Position-A-Half.png", "Quib-Left-Knob-Position-B-Half.png",
        "Quib-Left-Knob-Position-C-Half.png", "Quib-Left-Knob-Position-D-Half.png",
        "Quib-Left-Knob-Position-E-Half.png"
    };

    static constexpr KorvaMini::DesignPoint leftKnobCentre { 580.25f, 1523.0f };

    /** The point of each position image that lands on the left knob's centre. */
    static constexpr std::array<KorvaMini::DesignPoint, numModes> leftKnobAnchors {
        KorvaMini::DesignPoint { 412.25f, 250.25f }, KorvaMini::DesignPoint { 307.25f, 308.0f },
        KorvaMini::DesignPoint { 250.25f, 417.25f }, KorvaMini::DesignPoint { 248.5f, 306.5f },
        KorvaMini::DesignPoint { 250.25f, 250.25f }
    };

    static constexpr KorvaMini::DesignPoint rightKnobCentre { 1400.0f, 1524.75f };
    static constexpr KorvaMini::AmountKnobTurn amountKnobTurn = KorvaMini::AmountKnobTurn::halfTurnFromRest;

    static constexpr KorvaMini::LayoutFractions modeSlider { 0.052625004f, 0.4990909f, 0.47500002f, 0.38636363f };
    static constexpr KorvaMini::LayoutFractions amountSlider { 0.53125f, 0.5396591f, 0.3375f, 0.3068182f };

    /** The visible dot buttons, dot i selecting mode i. */
    static constexpr std::array<KorvaMini::LayoutFractions, numModes> modeDots {
        KorvaMini::ModeDotPositions::lowerLeft, KorvaMini::ModeDotPositions::upperLeft,
        KorvaMini::ModeDotPositions::top, KorvaMini::ModeDotPositions::upperRight,
        KorvaMini::ModeDotPositions::lowerRight
    };

    static constexpr std::array<KorvaMini::MiniKnobData, 2> miniKnobs {
        KorvaMini::MiniKnobData { "Rise", "rise", 0xff2c281c, { 1555.0f, 2005.0f, 146.0f, 146.0f } },
        KorvaMini::MiniKnobData { "Fall", "fall", 0xffff40b5, { 1727.0f, 2005.0f, 146.0f, 146.0f } }
    };
};
