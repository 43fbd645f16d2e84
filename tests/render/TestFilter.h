/*
 * Provides a small deterministic filter, in 8 and 16 bits, whose output can be recomputed pixel by
 * pixel. TestFilter owns one pipeline per depth; by default each runs a set-up stage that draws a
 * table from the seed, then a tiled stage that averages neighbours and adds table offsets. The
 * table lives in the pipeline and is the only data passed between the two stages besides the
 * images, so the set-up must finish before the tiles start. Hooks let a test replace the stages,
 * the tiling or the output rectangle.
 */
#pragma once

#include "filter/Filter.h"
#include "filter/values/FourCC.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "render/RenderStage.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace lustrane::test {

constexpr std::int32_t kSeedKey = fourCC("RndS");

// 256 offsets drawn in one fixed order from the seed.
inline std::vector<int> seededTable(int seed) {
    // The entries lie between 0 and 63 and depend on the seed alone, so a test can draw the same
    // table again and predict the render.
    RandomGenerator generator(seed);
    std::vector<int> table(256);
    for (int& v : table)
        v = generator.below(64);
    return table;
}

template <class T> class TestPipeline : public RenderPipeline<T> {
public:
    using Builder = std::function<void(TestPipeline&, const ParameterMap&)>;

    explicit TestPipeline(Filter* filter) : RenderPipeline<T>(filter) {}

    void buildStages(const ParameterMap& parameters) override;
    // The hook wins over tileSide, and tileSide over the base tiling; the hook sees the area but
    // not the parameters.
    RectList tileRects(const Rect& area, const ParameterMap& parameters) override {
        if (tileRectsHook)
            return tileRectsHook(area);
        if (tileSide > 0)
            return area.splitIntoTiles(tileSide);
        return RenderPipeline<T>::tileRects(area, parameters);
    }

    Builder builder; // replaces the set-up plus seeded stages
    std::function<RectList(const Rect&)> tileRectsHook;
    int tileSide = 0;       // 0: the base tiling
    std::vector<int> table; // filled by the set-up stage
    // Counts calls of buildStages, including those handed to builder.
    int buildCount = 0;
};

// One task that draws the pipeline's table from the seed.
template <class T> class SetupStage : public RenderStage<T> {
public:
    using RenderStage<T>::RenderStage;

    class Task : public RenderStageTask<T> {
    public:
        using RenderStageTask<T>::RenderStageTask;
        void run() override {
            // The cast is unchecked, so this stage may only be put into a TestPipeline of the same
            // sample type.
            auto* pipeline = static_cast<TestPipeline<T>*>(this->stage->pipeline);
            pipeline->table = seededTable(parameterInt(*this->context->parameters, kSeedKey));
            this->reportProgress(1.0);
        }
    };

    RenderStageTaskList<T> createTasks(int, const RenderContext<T>& context) override {
        // The requested count is ignored: a single task means a single writer of the table.
        return {std::make_shared<Task>(this, &context)};
    }
    double progressWeight(const RenderContext<T>&) override { return 0.5; }
};

// out = mean of the four neighbours (clamped into the image) + a seeded offset.
template <class T>
inline T seededPixel(const std::vector<int>& table, T north, T south, T west, T east, int x, int y, int c) {
    // 16-bit offsets are multiplied by 128 so that they stay visible against the wider sample
    // range.
    const int scale = SampleTraits<T>::full == 255 ? 1 : 128;
    // The + 2 rounds the mean to nearest: neighbours 10, 20, 30 and 41 sum to 101, and 103 / 4
    // gives 25. The mask wraps the index into the 256 entries: x = 30, y = 10, c = 0 gives 340,
    // which becomes 84. The sum is held in an int, so a mean of 250 plus 63 is cut to 255 instead
    // of wrapping.
    const int v = (north + south + west + east + 2) / 4 + table[(x * 7 + y * 13 + c) & 255] * scale;
    return static_cast<T>(std::min<int>(v, SampleTraits<T>::full));
}

template <class T> class SeededStage : public RenderStage<T> {
public:
    using RenderStage<T>::RenderStage;

    class Task : public TileRenderStageTask<T> {
    public:
        using TileRenderStageTask<T>::TileRenderStageTask;
        void run() override {
            const auto& table = static_cast<TestPipeline<T>*>(this->stage->pipeline)->table;
            const Image<T>& in = *this->context->input;
            Image<T>& out = *this->outputView;
            // The size of the whole scaled image, not of the tile: neighbours are clamped only at
            // the image's edge, so tile seams leave no mark in the output.
            const IntSize size = this->context->scaledSize();
            const int channels = out.format.totalChannels;
            const Rect b = out.bounds();
            for (int y = b.top; y < b.bottom; ++y) {
                this->checkAbort();
                const int yn = std::max(y - 1, 0), ys = std::min(y + 1, size.height - 1);
                T* row = out.rowPtr(y);
                for (int x = b.left; x < b.right; ++x) {
                    const int xw = std::max(x - 1, 0), xe = std::min(x + 1, size.width - 1);
                    for (int c = 0; c < channels; ++c)
                        row[(x - b.left) * out.pixelStride + c] =
                            seededPixel<T>(table, in.pixelPtr(x, yn)[c], in.pixelPtr(x, ys)[c],
                                           in.pixelPtr(xw, y)[c], in.pixelPtr(xe, y)[c], x, y, c);
                }
                // Counts finished rows, so the last row reports exactly 1.0; a tile of 4 rows
                // reports 0.25, 0.5, 0.75 and 1.0.
                this->reportProgress(double(y - b.top + 1) / b.height());
            }
        }
    };

    void inputRectForOutput(const Rect& tile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        // Each output pixel reads one pixel in every direction, so a smaller margin would leave
        // the tile's border without input.
        inputRect = tile.inflated(1);
    }
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        return this->template makePartTasks<Task>(count, context);
    }
};

template <class T> void TestPipeline<T>::buildStages(const ParameterMap& parameters) {
    ++buildCount;
    if (builder) {
        builder(*this, parameters);
        return;
    }
    // The order matters: the seeded tasks index the table that the set-up stage fills.
    this->setStages({std::make_shared<SetupStage<T>>(this), std::make_shared<SeededStage<T>>(this)});
}

class TestFilter : public Filter {
public:
    TestFilter() : pipeline8(this), pipeline16(this) {}

    QByteArray pluginIdentifier() const override { return "test"; }
    void defineParameters() override {}
    QString shortName() const override { return QStringLiteral("Test"); }
    RenderPipeline<uchar>* renderPipeline8() override { return &pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &pipeline16; }
    QStringList legacySettingsFolders(const QString&) const override { return {}; }
    int effectCount() const override { return 1; }
    Rect outputRectForInput(const Rect& input, const Rect& second, double scale,
                            const ParameterMap& parameters) const override {
        return outputRectHook ? outputRectHook(input)
                              : Filter::outputRectForInput(input, second, scale, parameters);
    }

    template <class T> TestPipeline<T>& pipeline();

    TestPipeline<uchar> pipeline8;
    TestPipeline<ushort> pipeline16;
    std::function<Rect(const Rect&)> outputRectHook;
};

// Only the two sample types have a definition. As full specialisations in a header they need
// inline to avoid duplicate definitions.
template <> inline TestPipeline<uchar>& TestFilter::pipeline<uchar>() {
    return pipeline8;
}
template <> inline TestPipeline<ushort>& TestFilter::pipeline<ushort>() {
    return pipeline16;
}

} // namespace lustrane::test
