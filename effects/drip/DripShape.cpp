/*
 * Builds the melted, dripping shape into a working image and later writes it over the output.
 * buildDripShape first makes the selection mask, then either stretches each connected piece
 * downward or takes the shape as it is, and last lets the drip pass run over the result. Two
 * images pass between these steps: working holds colour and alpha, melted holds the coverage that
 * the drip pass starts from. writeDripOutput then needs the finished DripShape, and picks between
 * copying and compositing by the output's alpha and by whether the shape melted.
 */
#include "effects/drip/DripShape.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "image/MaskComponents.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "image/VTResult.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/progress/PartProgress.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// Alpha goes last whatever the input's layout, so colours start at sample 0 in the working image.
// takeUnmeltedShape relies on this when it writes d[k] without an offset.
template <class T> PixelFormat workingFormat(const PixelFormat& input) {
    PixelFormat f = input;
    f.hasAlpha = true;
    f.alphaLast = 1;
    return f.normalized();
}

// The two overloads let the meltShape template call one name and get the splitter for its sample
// depth.
void splitComponents(MaskComponents& parts, std::int32_t* result, const AbortTester& abort,
                     ProgressUpdateSink* sink, const SingleChannelImage<uchar>& mask) {
    splitMaskToComponents8(parts, result, abort, sink, 0, mask, MaskComponents::kOrderBottomDescending, 1.0);
}
void splitComponents(MaskComponents& parts, std::int32_t* result, const AbortTester& abort,
                     ProgressUpdateSink* sink, const SingleChannelImage<ushort>& mask) {
    splitMaskToComponents16(parts, result, abort, sink, 0, mask, MaskComponents::kOrderBottomDescending, 1.0);
}

// Melting off: the shape as it is, the selection as its alpha.
template <class T>
void takeUnmeltedShape(const Image<T>& input, const SingleChannelImage<T>& mask, Image<T>& working,
                       SingleChannelImage<T>& melted) {
    working.fillRect(T(0), working.bounds());
    melted.fill(T(0));
    constexpr int S = dripFullScale<T>();
    const Rect common = Rect::intersected(mask.bounds(), melted.bounds());
    const bool alpha = input.format.hasAlpha;
    const int ia = input.format.alphaIndex();
    // The layer's own transparency bounds the shape as the melt's does: drips
    // run from the lower edges of what is both selected and opaque.
    for (std::int32_t y = common.top; y < common.bottom; ++y)
        for (std::int32_t x = common.left; x < common.right; ++x) {
            int m = mask.at(x, y);
            // The selection is scaled by the layer's alpha: mask 128 and alpha 128 at a full scale
            // of 255 give 64. Pixels outside the input count as transparent. At 16 bits the
            // largest product is 32768 * 32768, which still fits an int.
            if (alpha)
                m = input.bounds().contains(IntPoint{x, y}) ? m * input.pixelPtr(x, y)[ia] / S : 0;
            melted.at(x, y) = T(m);
        }
    if (alpha) {
        // The layer is copied whole, not cut by the selection, because writeDripOutput copies this
        // image straight over the output when nothing melts; cutting it here would erase the
        // unselected pixels. The selection reaches the drip pass through melted alone.
        working.copyOverlapFrom(input);
        return;
    }
    const Rect r = Rect::intersected(Rect::intersected(mask.bounds(), working.bounds()), input.bounds());
    const int c = input.format.colourChannels;
    const int ic = input.format.colourStart();
    const int wa = working.format.alphaIndex();
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const T* s = input.pixelPtr(x, y);
            T* d = working.pixelPtr(x, y);
            for (int k = 0; k < c; ++k)
                d[k] = s[ic + k];
            // A layer without alpha takes the selection as its alpha, since writeDripOutput
            // composites it: unselected pixels are then transparent and leave the output as it is.
            d[wa] = mask.at(x, y);
        }
}

// One melting component: its columns sag by the noise, and the rows stretch
// down to the sagged edge, gathered towards the bottom by gamma.
template <class T> struct MeltStep {
    // meltShape fills these fields by position, so their order must match its initializer. The
    // references point at its local variables and arguments, so a step must not outlive that call.
    const RenderContext<T>& context;
    const Image<T>& input;
    const SingleChannelImage<T>& mask;
    const MaskComponents& parts;
    const NoiseField<double>& noise;
    Image<T>& working;
    SingleChannelImage<T>& melted;
    double melt;
    double gamma;

    void run(const MaskComponent& part, ProgressUpdateSink* sink) const {
        Rect walk = part.bounds;
        // The sag is (v + 0.5)² * melt, which is no more than melt while the noise v stays within
        // ±0.5, so this many extra rows hold the lowest edge.
        walk.bottom += static_cast<std::int32_t>(std::ceil(melt));
        walk.intersect(working.bounds());
        if (walk.isEmpty())
            return;
        const double top = part.bounds.top, bottom = part.bounds.bottom;
        PartProgress progress(sink, 0.0, 1.0, walk.height());
        // Each pixel of the part is written once, from the input and the mask alone: rows in strips
        // over the pool (the parts stay in order, since a later one lies over an earlier one).
        const std::int32_t strips = std::min(4 * ParallelParts::defaultPartCount(), walk.height());
        ParallelParts::forEachRect(walk.splitIntoStrips(strips), [&](const Rect& strip) {
            for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                context.checkAbort();
                progress.step();
                row(part, y, walk, top, bottom);
            }
        });
    }

    void row(const MaskComponent& part, std::int32_t y, const Rect& walk, double top, double bottom) const {
        for (std::int32_t x = walk.left; x < walk.right; ++x) {
            const double v = noise.valueAtPixel(x, y);
            // The square keeps most of the edge high and lets the noise peaks hang. With bottom
            // 200 and melt 40, v = -0.5 leaves the edge at 200, v = 0 moves it to 210 and v = 0.5
            // to 240.
            const double hy = (v + 0.5) * (v + 0.5) * melt + bottom;
            if (y > hy)
                continue;
            // t runs from 1 at the part's top to 0 at the sagged edge; the lower limit keeps the
            // divisor above zero.
            const double t = (hy - y) / std::max(hy - top, 1e-9);
            // Maps the output row back to a source row. For rows 100 to 200 sagging to 240, y =
            // 170 gives t = 0.5: with pooling 0 the gamma is 1 and the source row is 150, with
            // pooling 100 the gamma is 0.4 and the row is about 124. The upper rows are then
            // spread out and the lower ones crowd together at the bottom.
            const double p[2] = {double(x), bottom - stablePow(t, gamma) * (bottom - top)};
            if (context.transparencyIsMask)
                takeFromOwnPart(part, x, y, p);
            else
                layOverMelted(x, y, p);
        }
    }

    void takeFromOwnPart(const MaskComponent& part, std::int32_t x, std::int32_t y, const double p[2]) const {
        const IntPoint at{static_cast<std::int32_t>(std::ceil(p[0])),
                          static_cast<std::int32_t>(std::ceil(p[1]))};
        // A part's bounding box can hold pixels of its neighbours, so the label decides whether
        // the source point belongs to this part. Other points are left as they are, which keeps
        // what an earlier part wrote there.
        if (!part.bounds.contains(at) || !parts.labels || parts.labels->valueAt(at) != ushort(part.index))
            return;
        Pixel<T> source(input.format);
        sampleBilinearOrClear(input, p, source);
        Pixel<T> target(working.format);
        target.attach(working.pixelPtr(x, y));
        copyInto(target, source, input.format.hasAlpha ? *source.alphaSample() : T(dripFullScale<T>()));
        // The drip pass gets the selection at the source point here; the layer's alpha goes into
        // working only.
        if (melted.bounds().contains(IntPoint{x, y}))
            melted.at(x, y) = static_cast<T>(sampleBilinear(mask, p));
    }

    void layOverMelted(std::int32_t x, std::int32_t y, const double p[2]) const {
        constexpr int S = dripFullScale<T>();
        Pixel<T> source(input.format);
        sampleBilinearOrClear(input, p, source);
        const int m = sampleBilinear(mask, p);
        int alpha;
        if (input.format.hasAlpha) {
            alpha = int(*source.alphaSample()) * m / S;
        } else {
            // Without alpha the mask alone gives the coverage, and half or less is dropped: at a
            // full scale of 255, 127 becomes 0 and 128 stays.
            alpha = containsPointHalfOpen(mask.bounds(), p) ? m : 0;
            if (alpha <= S / 2)
                alpha = 0;
        }
        Pixel<T> top(working.format);
        copyInto(top, source, T(alpha));
        Pixel<T> target(working.format);
        target.attach(working.pixelPtr(x, y));
        // The target is both the backdrop and the result, so the sampled pixel needs a Pixel of
        // its own and can't be written into working first.
        compositeOver(target, top, target);
        if (melted.bounds().contains(IntPoint{x, y}))
            melted.at(x, y) = T(std::min(alpha, S));
    }

    // Colour and alpha are copied separately because the input may keep its alpha in another
    // place, or have none.
    static void copyInto(Pixel<T>& out, const Pixel<T>& source, T alpha) {
        const int c = out.format.colourChannels;
        for (int k = 0; k < c; ++k)
            out.colorSamples()[k] = source.colorSamples()[k];
        *out.alphaSample() = alpha;
    }
};

// False when the mask holds no shape.
template <class T>
bool meltShape(const RenderContext<T>& context, const DripSettings& s, const SingleChannelImage<T>& mask,
               Image<T>& working, SingleChannelImage<T>& melted, ProgressUpdateSink* sink, double m) {
    MaskComponents parts;
    std::int32_t result = 0;
    ProgressRange splitRange(sink, 0.1, 0.1 + 0.8 * m);
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    splitComponents(parts, &result, abort, &splitRange, mask);
    // No piece at all is an empty shape, not a failure.
    if (result != 0 || parts.components.empty())
        return false;

    const Rect& sel = context.scaledMaskRect.isEmpty() ? context.scaledImageBounds : context.scaledMaskRect;
    // The cells are 1.6 times as tall as they are wide, so a full-size ripple of 50 gives cells of
    // 50 by 80. The size is passed unscaled, together with the render's scale.
    const NoiseField<double> noise(CellSize{s.rippleFull, 1.6 * s.rippleFull}, 0.5, s.seed,
                                   context.inverseScale, false, TileSize{sel.width(), sel.height()}, true);
    // Cleared before the parts run, since layOverMelted composites over what is already there and
    // skipped pixels must stay transparent.
    working.fillRect(T(0), working.bounds());
    melted.fill(T(0));

    const MeltStep<T> step{context, *context.input, mask,
                           parts,   noise,          working,
                           melted,  double(s.melt), DripSettings::meltGamma(s.pooling)};
    // Splitting takes the first 0.8 of the melt's share m and the parts divide the other 0.2
    // evenly. The last part ends at 0.1 + m, where the drip pass takes over the progress.
    const double c0 = 0.1 + 0.8 * m;
    const double n = double(parts.components.size());
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        ProgressRange range(sink, c0 + i / n * 0.2 * m, c0 + (i + 1) / n * 0.2 * m);
        step.run(parts.components[i], &range);
    }
    return true;
}

} // namespace

// An empty mask rectangle means the whole image is the shape. The result isn't clipped to the
// input; DripShape::build does that before it passes the area on.
template <class T> Rect dripShapeArea(const RenderContext<T>& context, const DripSettings& settings) {
    Rect shape = context.scaledMaskRect.isEmpty() ? context.scaledImageBounds : context.scaledMaskRect;
    shape.bottom += settings.bottomMargin();
    return shape;
}

template <class T>
void buildDripShape(DripShape<T>& shape, const RenderContext<T>& context, const DripSettings& s,
                    const Rect& area, ProgressUpdateSink* sink) {
    const Image<T>& input = *context.input;
    shape.melting = s.melting();
    shape.mask = makeSelectionMask<T>(context.scaledMask, area);
    if (sink)
        sink->update(0.01);

    // Shares out the progress between 0.1 and 0.9. Melt 40 and length 100 give h = 0.12, so the
    // melt gets 0.12 and the drips, starting at 0.22, get 0.68. Without drips the melt gets the
    // full 0.8, and without a melt the drips do. The limit of 1 on the length avoids a division by
    // zero.
    const double h =
        s.melting() ? 0.3 * std::min(double(s.melt) / std::max(double(s.length), 1.0), 0.8) : 0.0;
    const double d = s.dripping() ? std::min(0.8 - h, 0.8) : 0.0;
    const double m = s.dripping() ? std::min(h, 0.8) : 0.8;
    const double w = 0.1 + m;

    Rect meltedRect = shape.mask->bounds();
    // These rows lie below the working image, which bounds the melt's walk, so they keep the zeros
    // of the fill.
    if (s.melting())
        meltedRect.bottom += static_cast<std::int32_t>(std::ceil(s.melt + s.ripple));
    SingleChannelImage<T> melted(meltedRect);
    melted.fill(T(0));
    shape.working = std::make_shared<Image<T>>(workingFormat<T>(input.format), area);
    if (sink)
        sink->update(0.1);
    if (s.melting()) {
        if (!meltShape(context, s, *shape.mask, *shape.working, melted, sink, m))
            return;
    } else {
        takeUnmeltedShape(input, *shape.mask, *shape.working, melted);
    }
    if (s.dripping() && !runDripPass(context, s, melted, shape.mask->bounds(), *shape.working, sink, w, d))
        return;
    // Reached only when each pass that ran found something to draw. After an early return the flag
    // stays false and the task writes nothing, even if working is partly filled.
    shape.drawn = true;
}

namespace {

template <class T> void compositeWorking(const Image<T>& working, Image<T>& out, const Rect& r) {
    Pixel<T> top(working.format);
    Pixel<T> target(out.format);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x) {
            // The cast is needed because attach takes a writable pointer; the working pixel is
            // only the upper layer here and isn't the target of the composite.
            top.attach(const_cast<T*>(working.pixelPtr(x, y)));
            target.attach(out.pixelPtr(x, y));
            compositeOver(target, top, target);
        }
}

void copyPixels(const Image<uchar>& from, Image<uchar>& to, const Rect& r) {
    // The local image is a window onto the target limited to r, which keeps the copy inside the
    // task's part.
    Image<uchar> part(to, r);
    part.copyOverlapFrom(from);
}
void copyPixels(const Image<ushort>& from, Image<ushort>& to, const Rect& r) {
    Image<ushort> part(to, r);
    part.copyOverlapFrom(from);
}

} // namespace

template <class T>
void writeDripOutput(const DripShape<T>& shape, const RenderContext<T>& context, Image<T>& out,
                     ProgressUpdateSink* sink) {
    constexpr int S = dripFullScale<T>();
    if (sink)
        sink->update(0.9);
    const Image<T>& working = *shape.working;
    const Rect r = Rect::intersected(out.bounds(), working.bounds());
    if (r.isEmpty())
        return;
    if (context.transparencyIsMask) {
        copyPixels(working, out, r);
        return;
    }
    if (out.format.hasAlpha && shape.melting) {
        // The shape leaves where it melted away.
        const SingleChannelImage<T>& mask = *shape.mask;
        const Rect e = Rect::intersected(r, mask.bounds());
        const int a = out.format.alphaIndex();
        for (std::int32_t y = e.top; y < e.bottom; ++y)
            for (std::int32_t x = e.left; x < e.right; ++x) {
                T* p = out.pixelPtr(x, y);
                // Takes the original shape out before its melted form is laid over, or it would
                // show through where the melt thinned it. At full scale 255, mask 255 gives alpha
                // 0, mask 0 keeps the old alpha, and mask 100 over alpha 200 gives 155.
                p[a] = T(std::min<int>(S - mask.at(x, y), p[a]));
            }
    }
    if (out.format.hasAlpha && !shape.melting) {
        // The working image already holds the whole layer with its own alpha, so it replaces the
        // output. Compositing it would count the layer twice: alpha 128 over itself would become
        // about 192.
        copyPixels(working, out, r);
        return;
    }
    if (sink)
        sink->update(0.95);
    compositeWorking(working, out, r);
}

// The templates are defined in this source file, so a further sample type needs its own
// instantiations here.
template Rect dripShapeArea(const RenderContext<uchar>&, const DripSettings&);
template Rect dripShapeArea(const RenderContext<ushort>&, const DripSettings&);
template void buildDripShape(DripShape<uchar>&, const RenderContext<uchar>&, const DripSettings&, const Rect&,
                             ProgressUpdateSink*);
template void buildDripShape(DripShape<ushort>&, const RenderContext<ushort>&, const DripSettings&,
                             const Rect&, ProgressUpdateSink*);
template void writeDripOutput(const DripShape<uchar>&, const RenderContext<uchar>&, Image<uchar>&,
                              ProgressUpdateSink*);
template void writeDripOutput(const DripShape<ushort>&, const RenderContext<ushort>&, Image<ushort>&,
                              ProgressUpdateSink*);

} // namespace lustrane
