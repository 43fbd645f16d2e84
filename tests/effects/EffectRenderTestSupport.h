#pragma once

#include "EffectFilterTestSupport.h"
#include "effects/EffectFilters.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/ParameterRegistry.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "render/RenderTuning.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace lustrane::test {

// Every parameter of effect F at its default, with the effect selected.
template <class F> ParameterMap effectDefaults() {
    ParameterMap map = ownDefaults<F>();
    map.insert(keys::FilterMode, F::kCode);
    return map;
}

// The umbrella filter with every effect's own filter.
inline std::shared_ptr<Filter> umbrella() {
    registerEffectFilters();
    return createFilter(0);
}

// An umbrella filter whose effect F is made by create (a test's variant of it).
template <class F> std::shared_ptr<Filter> umbrellaWith(EffectFilterCreator create) {
    registerEffectFilters();
    registerEffectFilter(F::kCode, create);
    return createFilter(0);
}

// Puts effect F's own filter back for the tests that follow in this process.
template <class F> struct RestoreEffect {
    ~RestoreEffect() {
        registerEffectFilter(F::kCode, []() -> std::shared_ptr<Filter> { return std::make_shared<F>(); });
    }
};

// A diagonal ramp in every channel, each channel shifted, over bounds.
template <class T> std::shared_ptr<VTImageBuffer> rampPicture(const Rect& bounds, int channels) {
    auto buffer = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), channels);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(bounds.left, y));
        for (int x = bounds.left; x < bounds.right; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v8 = (x * 3 + y * 5 + c * 70) % 256;
                row[(x - bounds.left) * channels + c] =
                    static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
            }
    }
    return buffer;
}

// A selection of the columns left of column, fully selected, over bounds.
template <class T> std::shared_ptr<VTImageBuffer> leftColumnsMask(const Rect& bounds, int column) {
    auto mask = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = x < column ? SampleTraits<T>::full : T(0);
    return mask;
}

// A hard-edged selection of the rectangle shape, at value inside, over bounds.
template <class T>
std::shared_ptr<VTImageBuffer> blockMask(const Rect& bounds, const Rect& shape,
                                         T value = SampleTraits<T>::full) {
    auto mask = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = shape.contains(IntPoint{x, y}) ? value : T(0);
    return mask;
}

// Full-size render of parameters over input. The output starts as the input, as a host's does,
// so that the pixels a render leaves alone are defined. An empty maskRect means the whole input.
template <class T>
std::shared_ptr<VTImageBuffer>
renderEffect(const std::shared_ptr<Filter>& filter, const std::shared_ptr<VTImageBuffer>& input, bool threads,
             const ParameterMap& parameters, const std::shared_ptr<VTImageBuffer>& mask = nullptr,
             const Rect& maskRect = Rect()) {
    const Rect& bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), input->channels);
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, threads, parameters, false, false,
                                PixelFormat::rgb(input->channels == 4), bounds,
                                maskRect.isEmpty() ? bounds : maskRect, bounds, 0, 0, input, output, mask,
                                mask);
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

// renderEffect with square tiles of tileEdge pixels.
template <class T>
std::shared_ptr<VTImageBuffer>
renderTiled(int tileEdge, const std::shared_ptr<Filter>& filter, const std::shared_ptr<VTImageBuffer>& input,
            bool threads, const ParameterMap& parameters,
            const std::shared_ptr<VTImageBuffer>& mask = nullptr, const Rect& maskRect = Rect()) {
    const RenderTuningScope tiles(tileEdge);
    return renderEffect<T>(filter, input, threads, parameters, mask, maskRect);
}

// Pixels in columns [fromColumn, toColumn) whose first samples differ between a and b.
inline int changedPixels(const VTImageBuffer& a, const VTImageBuffer& b, int fromColumn, int toColumn,
                         int samples) {
    const std::size_t bytes = static_cast<std::size_t>(a.elementSize) * static_cast<std::size_t>(samples);
    int n = 0;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (int x = std::max(fromColumn, a.bounds.left); x < std::min(toColumn, a.bounds.right); ++x)
            n += std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), bytes) != 0;
    return n;
}

// With the columns left of 40 selected, a render of parameters (tiles of 30, on threads) changes
// no pixel right of them and at least half of those left of them.
template <class T> void expectOutputInsideLeftColumns(const Rect& bounds, const ParameterMap& parameters) {
    const std::shared_ptr<VTImageBuffer> input = rampPicture<T>(bounds, 3);
    const std::shared_ptr<VTImageBuffer> mask = leftColumnsMask<T>(bounds, 40);
    const std::shared_ptr<VTImageBuffer> out = renderTiled<T>(30, umbrella(), input, true, parameters, mask);
    EXPECT_EQ(changedPixels(*out, *input, 40, bounds.right, 3), 0);
    EXPECT_GT(changedPixels(*out, *input, 0, 40, 3), 40 * bounds.bottom / 2);
}

// Pixels of r in which any sample differs between a and b.
inline int changedPixelsIn(const VTImageBuffer& a, const VTImageBuffer& b, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), std::size_t(a.pixelBytes)) != 0;
    return n;
}

// How far an 8-bit render lies below and above its 16-bit twin reduced to 8 bits, over the
// first three samples.
struct DepthDifference {
    int below = 0;
    int above = 0;
};
inline DepthDifference depthDifference(const VTImageBuffer& out8, const VTImageBuffer& out16) {
    DepthDifference d;
    for (int y = out8.bounds.top; y < out8.bounds.bottom; ++y)
        for (int x = out8.bounds.left; x < out8.bounds.right; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = reinterpret_cast<const uchar*>(out8.pixelAddress(x, y))[c];
                const int b16 = reinterpret_cast<const ushort*>(out16.pixelAddress(x, y))[c];
                const int b = (b16 * 255 + 16384) / 32768;
                d.below = std::max(d.below, b - a);
                d.above = std::max(d.above, a - b);
            }
    return d;
}

// Full-size render of parameters over rgb (three channels) given alpha (one channel) as its
// transparency, with the transparency as the shape, as a host renders a layer without a selection.
template <class T>
std::shared_ptr<VTImageBuffer>
renderWithTransparency(const std::shared_ptr<Filter>& filter, const std::shared_ptr<VTImageBuffer>& rgb,
                       const std::shared_ptr<VTImageBuffer>& alpha, const ParameterMap& parameters) {
    const Rect& bounds = rgb->bounds;
    auto input = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 4);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            T* d = reinterpret_cast<T*>(input->pixelAddress(x, y));
            const T* s = reinterpret_cast<const T*>(rgb->pixelAddress(x, y));
            for (int c = 0; c < 3; ++c)
                d[c] = s[c];
            d[3] = *reinterpret_cast<const T*>(alpha->pixelAddress(x, y));
        }
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 4);
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, true, parameters, true, false,
                                PixelFormat::rgb(true), bounds, bounds, bounds, 0, 0, input, output, alpha,
                                alpha);
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

} // namespace lustrane::test
