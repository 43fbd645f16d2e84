#pragma once

#include "filter/ParameterMap.h"
#include "filter/RenderPipeline.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/SampleTraits.h"
#include "render/RenderContext.h"
#include "render/RenderStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace lustrane::test {

// A picture, its selection and the parameters of one render pass.
template <class T> struct EffectPass {
    const Image<T>* picture = nullptr;
    const SingleChannelImage<T>* mask = nullptr; // over shape; null for none
    Rect shape;                                  // the selection's bounds
    const ParameterMap* parameters = nullptr;
};

// Drives the stage list that pipeline holds over the tiles of the picture as
// the final render does, at full size, each stage's tasks on threads of their
// own, with a context (and so render slots) of the pass's own. The stage list
// is not rebuilt, so that several passes may drive one pipeline at once.
template <class T>
std::shared_ptr<Image<T>> driveEffectPass(RenderPipeline<T>& pipeline, const EffectPass<T>& pass,
                                          int tileEdge) {
    static const DummyAbortTester never;
    const Image<T>& picture = *pass.picture;
    const Rect bounds = picture.bounds();
    RenderContext<T> context;
    context.imageBounds = bounds;
    context.maskRect = pass.shape;
    context.wholeImageBounds = bounds;
    context.scaledImageBounds = bounds;
    context.outputRect = bounds;
    context.scaledMaskRect = pass.shape;
    context.scaledMask = pass.mask;
    context.mask = pass.mask;
    context.parameters = pass.parameters;
    context.abortTester = &never;

    auto result = std::make_shared<Image<T>>(picture.format, bounds);
    result->copyOverlapFrom(picture);
    const RectList tiles = bounds.splitIntoTiles(tileEdge);
    context.tileCount = static_cast<int>(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        context.tileIndex = static_cast<int>(i);
        auto tile = std::make_shared<Image<T>>(picture.format, tiles[i]);
        tile->copyOverlapFrom(picture);
        for (const auto& stage : pipeline.stages()) {
            Rect inputRect;
            stage->inputRectForOutput(tiles[i], pass.shape, context, bounds.size(), inputRect);
            inputRect = inputRect.intersected(bounds);
            context.input.reset();
            if (!inputRect.isEmpty()) {
                auto input = std::make_shared<Image<T>>(picture.format, inputRect);
                input->copyOverlapFrom(picture);
                context.input = input;
            }
            context.output = tile;
            const RenderStageTaskList<T> tasks = stage->createTasks(4, context);
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (const auto& task : tasks)
                threads.emplace_back([task, &failures] {
                    try {
                        task->run();
                    } catch (...) {
                        ++failures;
                    }
                });
            for (std::thread& t : threads)
                t.join();
            EXPECT_EQ(failures.load(), 0);
        }
        result->copyOverlapFrom(*tile);
    }
    return result;
}

template <class T> T passSample(int v8) {
    return static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
}

// An RGB picture of diagonal stripes, each channel shifted.
template <class T> std::unique_ptr<Image<T>> passPicture(const Rect& bounds) {
    auto image = std::make_unique<Image<T>>(PixelFormat::rgb(), bounds);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        T* p = image->rowPtr(y);
        for (int x = bounds.left; x < bounds.right; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = passSample<T>((x * 3 + y * 5 + c * 70) % 256);
    }
    return image;
}

// A soft-edged ellipse filling shape.
template <class T> std::unique_ptr<SingleChannelImage<T>> passEllipse(const Rect& shape) {
    auto mask = std::make_unique<SingleChannelImage<T>>(shape);
    mask->outsideValue = 0;
    const double cx = (shape.left + shape.right) * 0.5, cy = (shape.top + shape.bottom) * 0.5;
    const double rx = shape.width() * 0.5, ry = shape.height() * 0.5;
    for (int y = shape.top; y < shape.bottom; ++y)
        for (int x = shape.left; x < shape.right; ++x) {
            const double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
            const double a = std::clamp((1.0 - d) * 12.0, 0.0, 1.0);
            *mask->pixelPtr(x, y) = static_cast<T>(a * SampleTraits<T>::full + 0.5);
        }
    return mask;
}

// Every sample of a and b, over the same bounds, is equal.
template <class T> bool sameSamples(const Image<T>& a, const Image<T>& b) {
    if (a.bounds() != b.bounds() || a.format.totalChannels != b.format.totalChannels)
        return false;
    const Rect& r = a.bounds();
    const int n = r.width() * a.format.totalChannels;
    for (int y = r.top; y < r.bottom; ++y) {
        const T* p = a.rowPtr(y);
        const T* q = b.rowPtr(y);
        for (int i = 0; i < n; ++i)
            if (p[i] != q[i])
                return false;
    }
    return true;
}

// The stage list of filter's pipeline for T, built for build, drives two differing passes at
// once, three times over, and each gives the pixels it gives alone: a pass keeps its own slots.
template <class T, class F>
void expectTwoPassesAtOnceGiveThePixelsOfEachAlone(F& filter, const ParameterMap& build,
                                                   const EffectPass<T>& first, const EffectPass<T>& second) {
    RenderPipeline<T>* pipeline = nullptr;
    if constexpr (sizeof(T) == 1)
        pipeline = filter.renderPipeline8();
    else
        pipeline = filter.renderPipeline16();
    pipeline->buildStages(build);
    const auto firstAlone = driveEffectPass(*pipeline, first, 48);
    const auto secondAlone = driveEffectPass(*pipeline, second, 48);
    ASSERT_FALSE(sameSamples(*firstAlone, *secondAlone));
    ASSERT_FALSE(sameSamples(*firstAlone, *first.picture));
    for (int round = 0; round < 3; ++round) {
        std::shared_ptr<Image<T>> a, b;
        std::thread one([&] { a = driveEffectPass(*pipeline, first, 48); });
        std::thread two([&] { b = driveEffectPass(*pipeline, second, 48); });
        one.join();
        two.join();
        EXPECT_TRUE(sameSamples(*a, *firstAlone));
        EXPECT_TRUE(sameSamples(*b, *secondAlone));
    }
}

} // namespace lustrane::test
