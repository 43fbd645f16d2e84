/*
 * Prepares the two inputs that a swirl smear follows and drags: a field of unit directions and an
 * image of colour with noise. Both field builders first fill a one-channel landscape, from noise
 * or from the picture's blurred average, and then share gradientPass, which turns each slope into
 * a direction through swirlFlow. The landscape has to be complete before that pass, because each
 * row reads the rows above and below it. The streak image needs no landscape and can be built on
 * its own. Unless the result is seamless, the landscape is one pixel larger than the area on every
 * side.
 */
#include "effects/swirl/SwirlSetup.h"

#include "image/ParallelParts.h"
#include "image/SampleTraits.h"
#include "image/blur/ResamplingGaussian.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/DoubleField.h"
#include "renderkit/fields/NoiseField.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lustrane {

namespace {

// Close to π / 200: 100 is a quarter turn.
constexpr double kTwistUnit = 0.0157079628;

// rowFn(y) for every row of rect, in strips on all cores.
template <class Fn> void forEachRow(const Rect& rect, const AbortTester& abortTester, const Fn& rowFn) {
    // Each y lies in one strip, so rowFn may write its own row without a lock. It must not read
    // rows that the same pass is still writing.
    ParallelParts::forEachRect(rect.splitIntoStrips(ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                                       abortTester.checkAbort();
                                       rowFn(y);
                                   }
                               });
}

// Central differences over area of a landscape over area grown by one pixel, or, when seamless,
// over area itself with the neighbours wrapped around it. D is the landscape's sample type, in
// which the differences are taken.
template <class D>
void gradientPass(const SingleChannelImage<D>& landscape, FlowField& field, double twist, bool seamless,
                  const Rect& area, const AbortTester& abortTester) {
    // A twist of 100 gives an angle of about 1.5708, so s is near 1 and c near 0: a slope of (1,
    // 0) then flows as (0, -1), towards smaller y.
    const double theta = twist * kTwistUnit;
    const float s = static_cast<float>(stableSin(theta));
    const float c = static_cast<float>(stableCos(theta));
    const std::int32_t w = area.width();
    const std::int32_t h = area.height();
    forEachRow(area, abortTester, [&](std::int32_t y) {
        std::int32_t up = y - 1, down = y + 1;
        if (seamless) {
            // area.top is taken off before the modulo because the area need not start at 0. With
            // top 10 and height 5, row 10 gets up = 10 + 4 = 14, and row 14 gets down = 10 + 0 =
            // 10.
            up = area.top + positiveModulo(y - area.top - 1, h);
            down = area.top + positiveModulo(y - area.top + 1, h);
        }
        const D* above = landscape.rowPtr(up);
        const D* here = landscape.rowPtr(y);
        const D* below = landscape.rowPtr(down);
        // The landscape may start one pixel left of area, so its columns count from its own left
        // edge. The output counts from area.left, so field must have the same left edge as area.
        const std::int32_t left = landscape.bounds().left;
        Vector2<float>* out = field.rowPtr(y);
        for (std::int32_t x = area.left; x < area.right; ++x) {
            std::int32_t l = x - 1, r = x + 1;
            if (seamless) {
                l = area.left + positiveModulo(x - area.left - 1, w);
                r = area.left + positiveModulo(x - area.left + 1, w);
            }
            D gx = here[r - left] - here[l - left];
            D gy = below[x - left] - above[x - left];
            // Halving leaves the direction alone, since swirlFlow divides by the length. It
            // matters only against the flatness limit there: a seamless spot counts as flat below
            // a raw difference of 2e-10.
            if (seamless) {
                gx *= D(0.5);
                gy *= D(0.5);
            }
            out[x - area.left] = swirlFlow(double(gx), double(gy), s, c);
        }
    });
}

} // namespace

// Normalises first and rotates afterwards, so the size of the slope has no effect on the result.
// For (3, 4) the length is 5 and the unit vector (0.6, 0.8); with s = 1 and c = 0 the flow is
// (0.8, -0.6).
Vector2<float> swirlFlow(double gx, double gy, float s, float c) {
    const float fx = static_cast<float>(gx);
    const float fy = static_cast<float>(gy);
    // The squares are formed in double, where very small or very large floats neither vanish nor
    // overflow.
    const float length = static_cast<float>(std::sqrt(double(fx) * fx + double(fy) * fy));
    float ux = 1.0f, uy = 0.0f;
    if (!(length < 1e-10f)) {
        ux = fx / length;
        uy = fy / length;
    }
    return Vector2<float>(c * ux + s * uy, -s * ux + c * uy);
}

void buildRandomSwirlField(FlowField& field, double sizeFull, double twist, bool seamless, const Rect& area,
                           std::int32_t seed, double scale, const AbortTester& abortTester,
                           const RowProgress& progress) {
    // An empty area leaves field untouched and reports no progress. It also keeps a zero width or
    // height away from the modulo in gradientPass.
    if (area.isEmpty())
        return;
    // The tile is the output area in full-size pixels, so a seamless preview fits the final cells.
    const std::int32_t r = static_cast<std::int32_t>(scale);
    const TileSize tile{area.width() * r, area.height() * r};
    // An amplitude of 1 is enough, because gradientPass keeps only the direction of the slope.
    const NoiseField<double> noise(CellSize{sizeFull, sizeFull}, 1.0, seed, scale, seamless, tile, true);
    // Central differences at the border read one pixel beyond it. A seamless field takes those
    // neighbours from the opposite side instead and needs no margin.
    const Rect grown = seamless ? area : area.inflated(1);
    SingleChannelImage<double> landscape(grown);
    abortTester.checkAbort();
    forEachRow(grown, abortTester, [&](std::int32_t y) {
        double* row = landscape.rowPtr(y);
        for (std::int32_t x = grown.left; x < grown.right; ++x)
            row[x - grown.left] = noise.noiseAtPixel(x, y);
    });
    progress(0.5);
    gradientPass(landscape, field, twist, seamless, area, abortTester);
    progress(1.0);
}

template <class T>
void buildImageSwirlField(const Image<T>& input, FlowField& field, double sizeRender, double twist,
                          bool seamless, const Rect& area, const AbortTester& abortTester,
                          const RowProgress& progress) {
    if (area.isEmpty())
        return;
    const Rect grown = seamless ? area : area.inflated(1);
    SingleChannelImage<float> landscape(grown);
    const Rect inside = input.bounds();
    // At least one channel is counted, so the division of the sum below is never by zero.
    const int channels = std::max(1, input.format.colourChannels);
    // The average wraps at the sample type's range, as its integer conversion did.
    constexpr std::int64_t wrap = std::int64_t(std::numeric_limits<T>::max()) + 1;
    const float full = static_cast<float>(SampleTraits<T>::full);
    forEachRow(grown, abortTester, [&](std::int32_t y) {
        float* row = landscape.rowPtr(y);
        for (std::int32_t x = grown.left; x < grown.right; ++x) {
            float v = 0.0f; // outside the picture is black
            if (inside.contains(IntPoint{x, y})) {
                const T* p = input.pixelPtr(x, y) + input.format.colourStart();
                double sum = 0;
                for (int k = 0; k < channels; ++k)
                    sum += p[k];
                // The average is cut to a whole number before scaling: samples 100, 101 and 101
                // average 100.67 and count as 100.
                v = static_cast<float>(static_cast<std::int64_t>(sum / channels) % wrap) / full;
                // A transparent pixel carries no picture: its hidden colour must not steer the flow.
                if (input.format.hasAlpha && input.format.straightAlpha)
                    v *= static_cast<float>(input.pixelPtr(x, y)[input.format.alphaIndex()]) / full;
            }
            row[x - grown.left] = v;
        }
    });
    // A feature size of 10 render pixels gives a sigma of 3. The blur works on landscape itself,
    // margin included, and is skipped for sizes below about 0.033.
    const float sigma = static_cast<float>(0.3 * sizeRender);
    if (sigma >= 0.01f) {
        ResamplingGaussian blur;
        blur.setUp(sigma, sigma, grown, 0);
        resamplingGaussianBlur(blur, landscape, abortTester, nullptr, 0.0, 1.0);
    }
    abortTester.checkAbort();
    progress(0.5);
    gradientPass(landscape, field, twist, seamless, area, abortTester);
    progress(1.0);
}

// Adds one noise value to all colour channels of a pixel, so the noise lightens or darkens it
// rather than speckling the channels separately.
template <class T>
void buildStreakImage(const Image<T>& input, Image<T>& streak, double amplitude, const LayerFillValue& source,
                      bool seamless, std::int32_t seed, const AbortTester& abortTester,
                      const RowProgress& progress) {
    // An amplitude of 10 gives a spread of 0.075, so a sample at half of full scale ends between
    // 0.425 and 0.575.
    const double spread = 0.0075 * amplitude;
    const DoubleField noise = DoubleField::evenlySpread(seed, seamless, 256, -spread, spread);
    // The same test as SwirlSettings::solid(); the two have to change together.
    const bool solid = source.fillMode != LayerFillValue::kMode2;
    Pixel<T> colour(input.format);
    if (solid)
        source.firstColor.fillPixel(colour);
    const Rect area = streak.bounds();
    const Rect inside = input.bounds();
    // These positions come from the streak's format but also index the input pixel and the solid
    // colour, so both images must order their channels alike.
    const int channels = streak.format.colourChannels;
    const int start = streak.format.colourStart();
    const int alpha = streak.format.hasAlpha ? streak.format.alphaIndex() : -1;
    const double full = SampleTraits<T>::full;
    forEachRow(area, abortTester, [&](std::int32_t y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const double d = noise.valueAtPixel(x, y);
            // Outside the picture the nearest edge pixel is repeated, which needs a non-empty
            // input. A solid fill never reads the input's pixels.
            const T* in = solid ? colour.samples
                                : input.pixelPtr(std::clamp(x, inside.left, inside.right - 1),
                                                 std::clamp(y, inside.top, inside.bottom - 1));
            T* out = streak.pixelPtr(x, y);
            for (int k = start; k < start + channels; ++k)
                out[k] = static_cast<T>(std::clamp(in[k] / full + d, 0.0, 1.0) * full);
            // Alpha gets no noise: a solid fill is opaque, and the picture's alpha is copied as it
            // is.
            if (alpha >= 0)
                out[alpha] = solid ? static_cast<T>(full) : in[alpha];
        }
    });
    progress(1.0);
}

// The template bodies are visible only here, so a further sample type needs its own lines below or
// it will not link.
template void buildImageSwirlField<uchar>(const Image<uchar>&, FlowField&, double, double, bool, const Rect&,
                                          const AbortTester&, const RowProgress&);
template void buildImageSwirlField<ushort>(const Image<ushort>&, FlowField&, double, double, bool,
                                           const Rect&, const AbortTester&, const RowProgress&);
template void buildStreakImage<uchar>(const Image<uchar>&, Image<uchar>&, double, const LayerFillValue&, bool,
                                      std::int32_t, const AbortTester&, const RowProgress&);
template void buildStreakImage<ushort>(const Image<ushort>&, Image<ushort>&, double, const LayerFillValue&,
                                       bool, std::int32_t, const AbortTester&, const RowProgress&);

} // namespace lustrane
