/*
 * Makes the thread textures and turns them into the two ribbon images. makeWeaveTextures runs once
 * over the whole area, adding noise to a colour, to the input or to mid grey, and premultiplies
 * the result if it will be smeared. buildRibbons then runs for each part: it copies the textures,
 * smears them along and across the weave direction, makes them straight again and, if asked, adds
 * them to the input as relief. The textures are shared by the parts and only read there, while
 * each caller brings its own A and B.
 */
#include "effects/weave/WeaveRibbonTextures.h"

#include "effects/frame/ImageSampling.h"
#include "effects/frame/SelectionMask.h"
#include "image/ParallelParts.h"
#include "image/Pixel.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/DoubleField.h"
#include "renderkit/smoothing/SmearAlongField.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

constexpr double kDegree = 0.017453292;
constexpr int kNoiseLevels = 256;

// Half of full scale, rounded down.
template <class T> constexpr T midGrey() {
    // 127 in 8 bits. It is the zero point of the relief: threadNoise starts from it and addRelief
    // subtracts it, so both must use this one function.
    return T(SampleTraits<T>::full / 2);
}
// sample / full.
template <class T> constexpr double toFraction(T v) {
    return v / double(SampleTraits<T>::full);
}

// rowFn(y) for every row of rect, in strips on all cores.
template <class Fn> void forEachRow(const Rect& rect, const AbortTester& abortTester, const Fn& rowFn) {
    // The strips may run at the same time, so rowFn must write nothing outside its own row. The
    // abort test comes before each row.
    ParallelParts::forEachRect(rect.splitIntoStrips(ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                                       abortTester.checkAbort();
                                       rowFn(y);
                                   }
                               });
}

// detail 100 moves a sample by up to 0.75 of full scale.
DoubleField threadNoise(const WeaveSettings& s) {
    // A table of 256 evenly spaced offsets with the ends at plus and minus 0.0075 * detail. At
    // detail 40, entry 0 is -0.3 and entry 255 is 0.3; the division by 255 makes the last entry
    // hit the end exactly. At detail 0 every entry is 0.
    std::vector<double> values(kNoiseLevels);
    for (int i = 0; i < kNoiseLevels; ++i)
        values[i] = -0.0075 * s.detail + i / double(kNoiseLevels - 1) * (0.015 * s.detail);
    return DoubleField(s.seed, s.seamless, kNoiseLevels, std::move(values));
}

template <class T>
void threadNoise(const Image<T>& input, const WeaveSettings& s, const VTColor& colour, bool useColour,
                 Image<T>& texture, const AbortTester& abortTester) {
    // The field depends on the settings alone, so both textures of a render get the same noise and
    // differ only in their base colour.
    const DoubleField noise = threadNoise(s);
    constexpr double full = SampleTraits<T>::full;
    const PixelFormat& f = texture.format;
    // In this fill mode each pixel starts from the input's own colour and the colour argument has
    // no effect. The input must then cover the whole texture.
    const bool perPixel = useColour && s.ribbonFill.fillMode == LayerFillValue::kMode2;
    Pixel<T> base(f);
    if (useColour)
        colour.fillPixel(base);
    else
        base.setColorSamples(midGrey<T>());
    base.setOpaque();
    const int c0 = f.colourStart(), nc = f.colourChannels, ai = f.alphaIndex();
    const int ic0 = input.format.colourStart(), iai = input.format.alphaIndex();
    const bool inputAlpha = input.format.hasAlpha;
    const Rect& r = texture.bounds();
    forEachRow(r, abortTester, [&](std::int32_t y) {
        T* out = texture.rowPtr(y);
        const T* in = perPixel ? input.pixelPtr(r.left, y) : nullptr;
        for (std::int32_t x = r.left; x < r.right; ++x, out += texture.pixelStride) {
            // Looked up by absolute position, so the way the rows are split into strips does not
            // show. One value serves all colour channels of the pixel, which shifts its brightness
            // instead of scattering its channels.
            const double v = noise.valueAtPixel(x, y);
            const T* b = base.samples + c0;
            if (perPixel)
                b = in + ic0;
            // Mid grey 127 with an offset of 0.1 gives 152.5, stored as 152. The clamp comes
            // before the cast because a value outside the range of T must not reach it.
            for (int c = 0; c < nc; ++c)
                out[c0 + c] = static_cast<T>(std::clamp(toFraction(b[c]) + v, 0.0, 1.0) * full);
            if (f.hasAlpha)
                out[ai] = perPixel ? (inputAlpha ? in[iai] : T(full)) : base.samples[ai];
            // Otherwise in is null and must not be moved.
            if (perPixel)
                in += input.pixelStride;
        }
    });
}

template <class T>
void smearOrThrow(const Image<T>& source, const SingleChannelImage<T>& mask, const Vector2<float>& direction,
                  Image<T>& destination, const Rect& part, const WeaveSettings& s, const Rect& area,
                  const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to) {
    // The smear reports failure through result, which is turned into an exception before the
    // destination is touched again.
    VTResult result = 0;
    smearAlongVector(result, source, mask, direction, destination, part, s.steps, s.seamless, area,
                     abortTester, progress, from, to);
    // Pixels the smear skipped still hold the premultiplied texture copied in beforehand, so the
    // conversion that follows has to cover the whole destination and not just the smeared pixels.
    throwOnRenderResult(result);
    // The smear averaged premultiplied colours.
    if (destination.format.hasAlpha)
        unpremultiply(destination);
}

// ribbon = clamp(input + ribbon − mid grey) for every colour sample; alpha as it is.
template <class T> void addRelief(const Image<T>& input, Image<T>& ribbon, const AbortTester& abortTester) {
    // The sum is formed in int because it can leave the range of T both ways. In 8 bits, input 200
    // with ribbon 150 gives 223, and input 240 with ribbon 180 gives 293, cut to 255. A ribbon at
    // mid grey leaves the input unchanged.
    constexpr int full = SampleTraits<T>::full;
    const Rect& r = ribbon.bounds();
    const int c0 = ribbon.format.colourStart(), ic0 = input.format.colourStart();
    const int nc = std::min(ribbon.format.colourChannels, input.format.colourChannels);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        abortTester.checkAbort();
        const T* in = input.pixelPtr(r.left, y);
        T* out = ribbon.rowPtr(y);
        for (std::int32_t x = r.left; x < r.right; ++x, in += input.pixelStride, out += ribbon.pixelStride)
            for (int c = 0; c < nc; ++c)
                out[c0 + c] = static_cast<T>(
                    std::clamp(int(in[ic0 + c]) + int(out[c0 + c]) - int(midGrey<T>()), 0, full));
    }
}

template <class T>
void buildRibbons(const WeaveSetupData<T>& data, const Image<T>& input, const WeaveSettings& s,
                  const Rect& area, const Rect& part, Image<T>& A, Image<T>& B, double angle,
                  const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to) {
    if (part.isEmpty())
        return;
    // At angle 0 along is (0, -1) and across is (-1, 0): the vertical ribbons are smeared
    // vertically and the horizontal ones horizontally.
    const Vector2<float> along = weaveRibbonDirection(angle);
    const Vector2<float> across(along.y, -along.x);
    // The texture first: the smear leaves pixels it does not write (unselected ones, or where
    // nothing around is opaque) as they were, and they must not be left unset. The ribbons take
    // the textures' alpha kind with their samples; a smear's ribbon is made straight below.
    A.format.straightAlpha = data.textureA->format.straightAlpha;
    // The flags must be set before the copies, which bring samples of that kind, and before the
    // smear, after which the ribbons are made straight.
    B.format.straightAlpha = data.textureB->format.straightAlpha;
    A.copyOverlapFrom(*data.textureA);
    B.copyOverlapFrom(*data.textureB);
    if (s.smears()) {
        // Each smear gets half of the progress range, so 0 to 0.7 is split at 0.35.
        const double middle = (from + to) / 2;
        smearOrThrow(*data.textureA, *data.mask, along, A, part, s, area, abortTester, progress, from,
                     middle);
        smearOrThrow(*data.textureB, *data.mask, across, B, part, s, area, abortTester, progress, middle, to);
    }
    // Holds exactly when makeWeaveTextures built the texture on mid grey and not on a colour, so
    // the two conditions must change together. It comes after the smear because the input's
    // colours must stay sharp and the ribbon must be straight by then.
    if (s.fromOriginal && !s.smearOriginal) {
        addRelief(input, A, abortTester);
        addRelief(input, B, abortTester);
    }
}

} // namespace

// Unit vector along the vertical ribbons, in image coordinates. Angle 0 turns by -90 degrees to
// (0, -1); angle 90 turns by -180 degrees to about (-1, 0), matching the rotation the drawing task
// applies to the pattern.
Vector2<float> weaveRibbonDirection(double angle) {
    const float turn = -static_cast<float>((angle + 90.0) * kDegree);
    return Vector2<float>(stableCos(turn), stableSin(turn));
}

void makeThreadNoise8(const Image<uchar>& input, const WeaveSettings& settings, const VTColor& colour,
                      bool useColour, Image<uchar>& texture, const AbortTester& abortTester) {
    threadNoise(input, settings, colour, useColour, texture, abortTester);
}

void makeThreadNoise16(const Image<ushort>& input, const WeaveSettings& settings, const VTColor& colour,
                       bool useColour, Image<ushort>& texture, const AbortTester& abortTester) {
    threadNoise(input, settings, colour, useColour, texture, abortTester);
}

// Makes everything the parts share. The input must cover area, which the set-up stage requests in
// full.
template <class T>
WeaveSetupData<T> makeWeaveTextures(const Image<T>& input, const SingleChannelImage<T>* contextMask,
                                    const WeaveSettings& s, const Rect& area,
                                    const AbortTester& abortTester) {
    WeaveSetupData<T> data;
    data.mask = makeSelectionMask<T>(contextMask, area);
    auto first = std::make_shared<Image<T>>(input.format, area);
    // The vertical ribbons take the second colour and the horizontal ones the first. The flag is
    // false only for an original that is not smeared itself; the texture is then grey relief.
    threadNoise(input, s, s.ribbonFill.secondColor, s.smearOriginal || !s.fromOriginal, *first, abortTester);
    // Averaging straight colours would let transparent pixels bleed into their neighbours, so the
    // smear works on premultiplied ones. smearOrThrow undoes this, and without a smear the texture
    // must stay straight.
    if (s.smears())
        premultiply(*first);
    data.textureA = first;
    if (s.fromOriginal) {
        // Both ribbon sets share one image here, so changing one texture in place would change the
        // other too. They still come to differ through the smear directions.
        data.textureB = first;
        return data;
    }
    auto second = std::make_shared<Image<T>>(input.format, area);
    threadNoise(input, s, s.ribbonFill.firstColor, true, *second, abortTester);
    if (s.smears())
        premultiply(*second);
    data.textureB = second;
    return data;
}

// A and B must be allocated by the caller for part; their earlier contents do not matter where the
// textures overlap them.
void buildRibbonTextures8(const WeaveSetupData<uchar>& data, const Image<uchar>& input,
                          const WeaveSettings& settings, const Rect& area, const Rect& part, Image<uchar>& A,
                          Image<uchar>& B, double angle, const AbortTester& abortTester,
                          ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    buildRibbons(data, input, settings, area, part, A, B, angle, abortTester, progress, progressFrom,
                 progressTo);
}

void buildRibbonTextures16(const WeaveSetupData<ushort>& data, const Image<ushort>& input,
                           const WeaveSettings& settings, const Rect& area, const Rect& part,
                           Image<ushort>& A, Image<ushort>& B, double angle, const AbortTester& abortTester,
                           ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    buildRibbons(data, input, settings, area, part, A, B, angle, abortTester, progress, progressFrom,
                 progressTo);
}

// The template body is in this file, so only these two sample types can be linked from elsewhere.
template WeaveSetupData<uchar> makeWeaveTextures(const Image<uchar>&, const SingleChannelImage<uchar>*,
                                                 const WeaveSettings&, const Rect&, const AbortTester&);
template WeaveSetupData<ushort> makeWeaveTextures(const Image<ushort>&, const SingleChannelImage<ushort>*,
                                                  const WeaveSettings&, const Rect&, const AbortTester&);

} // namespace lustrane
