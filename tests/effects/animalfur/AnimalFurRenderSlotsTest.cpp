/*
 * Checks that renders sharing one filter or one pipeline do not leak state into each other. Pass
 * drives a stage list by hand, tile by tile with its own context, and Meeting holds two passes in
 * step so that their stages overlap in time. Pixels from the shared run are compared with those of
 * the same render run alone or on a fresh filter. The last test looks at the kept settings
 * directly, by changing the parameter map after they were first read.
 */
#include "EffectRenderTestSupport.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurSettings.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "image/Image.h"
#include "render/RenderContext.h"
#include "render/RenderStage.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace lustrane;
namespace fur = lustrane::animalfur;

namespace {

const Rect kArea(0, 0, 96, 72);
constexpr int kTileEdge = 40;

QString animalFurRenderSlotsFixedPixels(double pixels) {
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

ParameterMap animalFurRenderSlotsFurParameters(std::int32_t pattern, int seed) {
    ParameterMap map = test::effectDefaults<AnimalFurFilter>();
    map.insert(fur::PatternType, pattern);
    map.insert(fur::RandomSeed, seed);
    map.insert(fur::HairLength, animalFurRenderSlotsFixedPixels(9));
    map.insert(fur::PatternSpacing, animalFurRenderSlotsFixedPixels(24));
    return map;
}

template <class T> RenderPipeline<T>* animalFurPipelineOf(Filter& filter) {
    if constexpr (sizeof(T) == 1)
        return filter.renderPipeline8();
    else
        return filter.renderPipeline16();
}

// Two passes that wait for each other after every stage, so that the same stage of the same tile
// of both runs at once.
class Meeting {
public:
    void arrive() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The waiter remembers the round it came in and waits for that number to change. The
        // arrival count cannot serve as the condition: it is back at 0 after a meeting, and may be
        // 1 again when the other pass has already reached the next one.
        const int round = m_round;
        if (++m_arrived == 2) {
            m_arrived = 0;
            ++m_round;
            m_met.notify_all();
            return;
        }
        // The predicate guards against spurious wake-ups, and the time limit keeps one pass from
        // hanging for good if the other stops arriving.
        m_met.wait_for(lock, std::chrono::seconds(20), [&] { return m_round != round; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_met;
    int m_arrived = 0;
    int m_round = 0;
};

// One pass over a built stage list the way the render driver runs it: tile by tile, each stage's
// input read around the tile, its tasks on threads of their own, with a context of the pass's own.
template <class T> struct Pass {
    // A copy of the map, because run hands its address to the context; it has to stay in place
    // until the tasks are joined.
    ParameterMap parameters;
    Image<T> picture;
    Image<T> result;

    explicit Pass(const ParameterMap& map)
        : parameters(map), picture(PixelFormat::rgb(), kArea), result(PixelFormat::rgb(), kArea) {
        // Pixel (10, 4) channel 1 gives 30 + 20 + 70 = 120 of 255, scaled to the sample depth. The
        // weights make neighbouring pixels and the three channels differ, so misplaced samples
        // show.
        for (int y = kArea.top; y < kArea.bottom; ++y) {
            T* p = picture.rowPtr(y);
            for (int x = kArea.left; x < kArea.right; ++x)
                for (int c = 0; c < 3; ++c, ++p)
                    *p = static_cast<T>((x * 3 + y * 5 + c * 70) % 256 * SampleTraits<T>::full / 255);
        }
    }

    void run(RenderPipeline<T>& pipeline, Meeting* meeting = nullptr) {
        RenderContext<T> context;
        context.imageBounds = context.maskRect = context.wholeImageBounds = kArea;
        context.scaledImageBounds = context.scaledMaskRect = context.outputRect = kArea;
        context.parameters = &parameters;
        const RectList tiles = kArea.splitIntoTiles(kTileEdge);
        context.tileCount = static_cast<int>(tiles.size());
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            context.tileIndex = static_cast<int>(i);
            auto tile = std::make_shared<Image<T>>(PixelFormat::rgb(), tiles[i]);
            // The tile starts as the untouched picture, and through context.output the stages work
            // on this one image in turn.
            tile->copyOverlapFrom(picture);
            context.output = tile;
            for (const auto& stage : pipeline.stages()) {
                Rect inputRect;
                stage->inputRectForOutput(tiles[i], context.scaledMaskRect, context, kArea.size(), inputRect);
                auto input = std::make_shared<Image<T>>(PixelFormat::rgb(), inputRect.intersected(kArea));
                input->copyOverlapFrom(picture);
                context.input = input;
                std::vector<std::thread> threads;
                // The task list ends with this loop while threads may still run, so each thread
                // holds its own copy of the task handle.
                for (const auto& task : stage->createTasks(3, context))
                    threads.emplace_back([task] { task->run(); });
                // Joining before the next stage keeps the stages in order and lets the meeting
                // happen only once the whole stage is done.
                for (std::thread& t : threads)
                    t.join();
                if (meeting)
                    meeting->arrive();
            }
            result.copyOverlapFrom(*tile);
        }
    }

    bool sameAs(const Pass& other) const {
        for (int y = kArea.top; y < kArea.bottom; ++y)
            if (std::memcmp(result.rowPtr(y), other.result.rowPtr(y), sizeof(T) * 3 * kArea.width()) != 0)
                return false;
        return true;
    }
    bool changedPicture() const {
        for (int y = kArea.top; y < kArea.bottom; ++y)
            if (std::memcmp(result.rowPtr(y), picture.rowPtr(y), sizeof(T) * 3 * kArea.width()) != 0)
                return true;
        return false;
    }
};

template <class T> class AnimalFurRenderSlots : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(AnimalFurRenderSlots, SampleTypes);

// The walk over the shape, the settings and each tile's coat belong to one render: two renders of
// one pipeline at once, with different coats, seeds and lengths, each give what they give alone.
TYPED_TEST(AnimalFurRenderSlots, TwoRendersOfOnePipelineAtOnceGiveTheirOwnPixels) {
    using T = TypeParam;
    AnimalFurFilter filter;
    RenderPipeline<T>& pipeline = *animalFurPipelineOf<T>(filter);
    ParameterMap zebra = animalFurRenderSlotsFurParameters(fur::Zebra, 7);
    zebra.insert(fur::HairLength, animalFurRenderSlotsFixedPixels(5));
    const ParameterMap pairs[][2] = {
        {animalFurRenderSlotsFurParameters(fur::Leopard, 1), zebra},
        {animalFurRenderSlotsFurParameters(fur::OriginalImage, 1),
         animalFurRenderSlotsFurParameters(fur::Giraffe, 3)},
        {animalFurRenderSlotsFurParameters(fur::Cheetah, 2),
         animalFurRenderSlotsFurParameters(fur::Cheetah, 5)},
    };
    // The stages are built once, from the first pair's first map, and serve all three pairs, so
    // each coat has to come from the context of its pass.
    pipeline.buildStages(pairs[0][0]);
    for (const auto& pair : pairs) {
        Pass<T> firstAlone(pair[0]), secondAlone(pair[1]);
        firstAlone.run(pipeline);
        secondAlone.run(pipeline);
        // Both checks give the comparison its force: if the coat did nothing or both renders
        // looked alike, mixed-up state would not show.
        ASSERT_TRUE(firstAlone.changedPicture());
        ASSERT_FALSE(firstAlone.sameAs(secondAlone));

        Pass<T> first(pair[0]), second(pair[1]);
        // Both passes walk the same tiles and stages, so they arrive equally often and neither is
        // left waiting.
        Meeting meeting;
        std::thread a([&] { first.run(pipeline, &meeting); });
        std::thread b([&] { second.run(pipeline, &meeting); });
        a.join();
        b.join();
        EXPECT_TRUE(first.sameAs(firstAlone));
        EXPECT_TRUE(second.sameAs(secondAlone));
    }
}

// Nothing of one render reaches the next: renders of one filter one after another give what the
// same render gives on a filter of its own.
TYPED_TEST(AnimalFurRenderSlots, NothingOfARenderReachesTheNext) {
    using T = TypeParam;
    test::RestoreEffect<AnimalFurFilter> restore;
    const std::shared_ptr<Filter> shared = test::umbrellaWith<AnimalFurFilter>(
        []() -> std::shared_ptr<Filter> { return std::make_shared<AnimalFurFilter>(); });
    const auto input = test::rampPicture<T>(kArea, 3);
    // Neighbouring renders change one thing at a time, first the seed and then the pattern, so a
    // kept value of either kind would show.
    const ParameterMap renders[] = {animalFurRenderSlotsFurParameters(fur::Leopard, 1),
                                    animalFurRenderSlotsFurParameters(fur::Leopard, 4),
                                    animalFurRenderSlotsFurParameters(fur::OriginalImage, 4),
                                    animalFurRenderSlotsFurParameters(fur::Tiger, 4)};
    std::vector<std::shared_ptr<VTImageBuffer>> inTurn;
    for (const ParameterMap& p : renders)
        inTurn.push_back(test::renderEffect<T>(shared, input, true, p));
    for (std::size_t i = 0; i < inTurn.size(); ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<Filter> own = test::umbrellaWith<AnimalFurFilter>(
            []() -> std::shared_ptr<Filter> { return std::make_shared<AnimalFurFilter>(); });
        EXPECT_TRUE(test::sameSamples(*inTurn[i], *test::renderEffect<T>(own, input, true, renders[i])));
    }
}

// The settings are read at the first ask of a render and kept for the rest of it; another
// render reads its own.
TEST(AnimalFurSettingsOfARender, ReadOnceAndKeptForTheRender) {
    ParameterMap map = animalFurRenderSlotsFurParameters(fur::Leopard, 3);
    RenderContext<uchar> context;
    context.wholeImageBounds = context.maskRect = kArea;
    context.parameters = &map;
    const AnimalFurSettings& first = renderSettings<AnimalFurSettings>(context);
    EXPECT_EQ(first.seed, 3);
    // Changing the map after the first read tells a kept object from one read again: the address
    // and seed 3 must both stay.
    map.insert(fur::RandomSeed, 9);
    EXPECT_EQ(&renderSettings<AnimalFurSettings>(context), &first);
    EXPECT_EQ(renderSettings<AnimalFurSettings>(context).seed, 3);

    RenderContext<uchar> next = context;
    // The copied context still points to the first render's slots and to the same map. Fresh slots
    // make it a new render, which then reads seed 9.
    next.renderSlots = std::make_shared<RenderSlots>();
    EXPECT_EQ(renderSettings<AnimalFurSettings>(next).seed, 9);
}

} // namespace
