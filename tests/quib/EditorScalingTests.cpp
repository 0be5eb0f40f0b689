// The artwork drawn at the small window sizes people use, against the same artwork downscaled by
// an independent, high-quality filter: a one-step bilinear lookup of the full-size images drops
// most of their pixels and breaks up small text and thin lines, which shows as a much lower PSNR.

#include "support/EditorTestSupport.h"

#include "editor/EditorLayout.h"
#include "editor/EmbeddedResources.h"

#include <cmath>
#include <ostream>
#include <vector>

using namespace korva::test;
namespace Layout = KorvaMini::EditorLayout;

namespace
{
/** A premultiplied RGBA picture in doubles. */
struct Picture
{
    int width = 0, height = 0;
    int firstRow = 0; // the window row of row 0
    std::vector<double> channels; // r, g, b, a per pixel

    Picture (int w, int h) : width (w), height (h), channels ((size_t) (w * h * 4), 0.0) {}
    double* at (int x, int y) { return channels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4; }
};

Picture pictureOf (const juce::Image& image)
{
    Picture p (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y); // unpremultiplied
            const double a = c.getAlpha() / 255.0;
            auto* q = p.at (x, y);
            q[0] = c.getRed() * a;
            q[1] = c.getGreen() * a;
            q[2] = c.getBlue() * a;
            q[3] = c.getAlpha();
        }
    return p;
}

double lanczos3 (double t)
{
    t = std::abs (t);
    if (t < 1.0e-9)
        return 1.0;
    if (t >= 3.0)
        return 0.0;
    const double pt = juce::MathConstants<double>::pi * t;
    return 3.0 * std::sin (pt) * std::sin (pt / 3.0) / (pt * pt);
}

/** Weights of the source samples for destination sample i along one axis; the kernel widens by
    the downscale factor, so that it averages over the footprint. Outside the source is clear. */
std::vector<std::pair<int, double>> lanczosTaps (int i, double scale, double offset, int sourceSize)
{
    const double centre = ((double) i + 0.5 - offset) / scale; // in source pixels
    const double support = 3.0 * std::max (1.0, 1.0 / scale);
    const double stretch = std::max (1.0, 1.0 / scale);
    std::vector<std::pair<int, double>> taps;
    double total = 0.0;
    for (int k = (int) std::floor (centre - support - 0.5); k <= (int) std::ceil (centre + support); ++k)
    {
        const double w = lanczos3 (((double) k + 0.5 - centre) / stretch);
        total += w;
        if (w != 0.0 && k >= 0 && k < sourceSize)
            taps.emplace_back (k, w);
    }
    for (auto& tap : taps)
        tap.second /= total;
    return taps;
}

/** The source placed with its top-left at (offsetX, offsetY) and scaled by (scaleX, scaleY),
    filtered into a picture of width x height. */
Picture lanczosResample (const Picture& source, int width, int height, double scaleX, double scaleY, double offsetX,
                         double offsetY)
{
    Picture across (width, source.height);
    for (int x = 0; x < width; ++x)
    {
        const auto taps = lanczosTaps (x, scaleX, offsetX, source.width);
        for (int y = 0; y < source.height; ++y)
            for (const auto& [k, w] : taps)
                for (int ch = 0; ch < 4; ++ch)
                    across.at (x, y)[ch] += w * const_cast<Picture&> (source).at (k, y)[ch];
    }

    Picture result (width, height);
    for (int y = 0; y < height; ++y)
    {
        const auto taps = lanczosTaps (y, scaleY, offsetY, source.height);
        for (int x = 0; x < width; ++x)
            for (const auto& [k, w] : taps)
                for (int ch = 0; ch < 4; ++ch)
                    result.at (x, y)[ch] += w * across.at (x, k)[ch];
    }
    for (auto& v : result.channels)
        v = juce::jlimit (0.0, 255.0, v);
    return result;
}

/** Source-over of a premultiplied picture onto another at a whole-pixel offset. */
void compositeOver (Picture& base, const Picture& top, int left, int topEdge)
{
    for (int y = 0; y < top.height; ++y)
        for (int x = 0; x < top.width; ++x)
        {
            const int bx = left + x, by = topEdge + y;
            if (bx < 0 || by < 0 || bx >= base.width || by >= base.height)
                continue;
            const auto* t = const_cast<Picture&> (top).at (x, y);
            auto* b = base.at (bx, by);
            const double keep = 1.0 - t[3] / 255.0;
            for (int ch = 0; ch < 4; ++ch)
                b[ch] = t[ch] + keep * b[ch];
        }
}

/** What the panel should look like: the overlay and the mode knob filtered to the window from
    their full-size images, at their exact, unrounded places. Only the rows from a little above
    the video's lower edge are filtered, which is all that is compared. */
Picture referencePanel (int width, int height, int mode)
{
    const auto scale = Layout::canvasScale (width, height);
    constexpr int overlayTop = 1080;
    const auto overlay =
        pictureOf (loadEmbeddedImage (ProductData::overlayImage).getClippedImage ({ 0, overlayTop, 2000, 2200 - overlayTop }));
    const double sy = height / 2200.0;
    const int firstRow = (int) std::floor (overlayTop * sy);
    auto panel = lanczosResample (overlay, width, height - firstRow, width / 2000.0, sy, 0.0, overlayTop * sy - firstRow);
    panel.firstRow = firstRow;

    const auto knobImage = loadEmbeddedImage (ProductData::modeKnobs[(size_t) mode].fileName);
    const auto rect = Layout::leftKnobRect (scale, ProductData::leftKnobCentre, ProductData::modeKnobs[(size_t) mode].anchor,
                                            knobImage.getWidth(), knobImage.getHeight());
    const int left = (int) std::floor (rect.getX()), top = (int) std::floor (rect.getY());
    const auto knob = lanczosResample (pictureOf (knobImage), (int) std::ceil (rect.getRight()) - left,
                                       (int) std::ceil (rect.getBottom()) - top, rect.getWidth() / knobImage.getWidth(),
                                       rect.getHeight() / knobImage.getHeight(), rect.getX() - left, rect.getY() - top);
    compositeOver (panel, knob, left, top - firstRow);
    return panel;
}

/** PSNR in dB of the colour channels over the panel below the video, leaving out the amount
    knob, which is drawn turned and so resampled once more. */
double panelPsnr (const juce::Image& drawn, Picture& reference)
{
    const auto width = drawn.getWidth(), height = drawn.getHeight();
    const auto scale = Layout::canvasScale (width, height);
    const auto amountCentre =
        juce::Point<float> (scale.sx * ProductData::rightKnobCentre.x, scale.sy * ProductData::rightKnobCentre.y);
    const auto amountRadius = scale.sx * 260.0f;

    double squared = 0.0;
    long count = 0;
    for (int y = Layout::videoAreaHeight (height) + 2; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (amountCentre) < amountRadius)
                continue;
            const auto c = drawn.getPixelAt (x, y);
            const auto* r = reference.at (x, y - reference.firstRow);
            for (int ch = 0; ch < 3; ++ch)
            {
                const double d = (ch == 0 ? c.getRed() : ch == 1 ? c.getGreen() : c.getBlue()) - r[ch];
                squared += d * d;
            }
            count += 3;
        }
    return 10.0 * std::log10 (255.0 * 255.0 / (squared / (double) count));
}

struct ScalingRow
{
    int width, height, mode;
};

void PrintTo (const ScalingRow& row, std::ostream* os)
{
    *os << row.width << " x " << row.height << ", mode " << row.mode;
}

class EditorScaling : public OpenedEditorTest, public ::testing::WithParamInterface<ScalingRow>
{
protected:
    void SetUp() override
    {
        OpenedEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE (loadEmbeddedImage (ProductData::overlayImage).isValid());
    }
};
} // namespace

TEST_P (EditorScaling, PanelMatchesTheArtworkFilteredToTheWindow)
{
    const auto row = GetParam();
    setParameter (open->processor, "mode", (float) row.mode);
    open->editor->setSize (row.width, row.height);

    const auto drawn = parts.artwork->createComponentSnapshot (parts.artwork->getLocalBounds(), true, 1.0f);
    auto reference = referencePanel (row.width, row.height, row.mode);
    const auto psnr = panelPsnr (drawn, reference);
    RecordProperty ("psnr", juce::String (psnr, 2).toStdString());
    // Area averaging against Lanczos differs only in the sharpness of edges (40 to 42 dB); a
    // one-step bilinear lookup of the 2000-pixel artwork scores 30 to 35 dB.
    EXPECT_GT (psnr, 38.0) << row.width << " x " << row.height << ", mode " << row.mode;
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorScaling, ::testing::Values (ScalingRow { 360, 396, 0 }, ScalingRow { 500, 550, 2 }),
                          [] (const auto& testInfo) {
                              return std::to_string (testInfo.param.width) + "x" + std::to_string (testInfo.param.height) + "Mode"
                                     + std::to_string (testInfo.param.mode);
                          });

TEST_F (OpenedEditorTest, AfterAResizeTheArtworkSettlesOnWhatANewEditorDrawsAtThatSize)
{
    auto artworkOf = [] (juce::Component& artwork) {
        return artwork.createComponentSnapshot (artwork.getLocalBounds(), true, 1.0f);
    };
    auto differingPixels = [] (const juce::Image& a, const juce::Image& b) {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    OpenEditor fresh;
    fresh.editor->setSize (1000, 1100);
    const auto settled = artworkOf (*findParts (*fresh.editor).artwork);

    open->editor->setSize (500, 550);
    artworkOf (*parts.artwork);
    open->editor->setSize (1000, 1100);
    // Drawn at once from the 500-pixel caches, stretched: the artwork is there, only softer.
    const auto stretched = artworkOf (*parts.artwork);
    ASSERT_EQ (stretched.getBounds(), settled.getBounds());
    EXPECT_GT (differingPixels (stretched, settled), 1000);

    // The caches for the new size come from a thread of the editor's own, through the message
    // loop; bounded, so that a rebuild that never lands fails instead of hanging.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    int differing = -1;
    while (differing != 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        differing = differingPixels (artworkOf (*parts.artwork), settled);
    }
    EXPECT_EQ (differing, 0);
}
