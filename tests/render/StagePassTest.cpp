/*
 * Checks how StagePass prepares one render stage for one output tile, using a noise image as input
 * and a small averaging stage. A call to prepare asks the stage for its input rectangle, reads
 * that through the source into the shared context, fills the parts of the output the stage does
 * not claim, and hands back tasks with a result code. Most tests inspect the output, the context
 * and the recorded reads without running the tasks, so they see what the pass itself did. The
 * others run the tasks and compare pixels.
 */
#include "RenderTestSupport.h"

#include "render/ProcessTask.h"
#include "render/RenderStageTaskProgress.h"
#include "render/StagePass.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace lustrane;
using namespace lustrane::test;

namespace {

const Rect kImage(0, 0, 40, 30);
// Tiles are filled with this before prepare, so a sample that still holds it shows that the pass
// left it alone.
constexpr uchar kUnwritten = 7;

// The input as a buffer of noise over the whole scaled image; records what the pass asks for.
class RecordingSource : public StageInputSource<uchar> {
public:
    RecordingSource() : noise(makeNoiseBuffer<uchar>(kImage, 3, 11)), picture(PixelFormat::rgb(), *noise) {}

    // The rectangle is recorded before the result is checked, so a failing read is counted too. On
    // failure input stays as the caller passed it.
    VTResult readStageInput(const Rect& rect, std::shared_ptr<Image<uchar>>& input) override {
        inputRects.push_back(rect);
        if (inputResult != kResultDone)
            return inputResult;
        input = std::make_shared<Image<uchar>>(PixelFormat::rgb(), rect);
        input->copyOverlapFrom(picture);
        return kResultDone;
    }
    // The wanted area comes from the buffer's own bounds. It is clipped to kImage because picture
    // holds no samples beyond it.
    VTResult readExtraInput(VTImageBuffer& extra) override {
        extraRects.push_back(extra.bounds);
        if (extraResult != kResultDone)
            return extraResult;
        extra.copyRectFrom(Rect::intersected(extra.bounds, kImage), picture.buffer);
        return kResultDone;
    }

    // Must stay declared before picture: members are initialised in declaration order, and picture
    // is built on *noise.
    BufferPtr noise;
    Image<uchar> picture; // a view of noise
    std::vector<Rect> inputRects;
    std::vector<Rect> extraRects;
    // Set either result to another code to make that read fail without delivering samples.
    VTResult inputResult = kResultDone;
    VTResult extraResult = kResultDone;
};

// Asks for its tile grown by margin (and an extra buffer when given one); its tasks write the mean
// of the input's 3 × 3 neighbourhood over what it claims to overwrite, or nothing.
class MeanStage : public RenderStage<uchar> {
public:
    class Task : public TileRenderStageTask<uchar> {
    public:
        using TileRenderStageTask<uchar>::TileRenderStageTask;
        // Averages over the input pixels that exist, so the window shrinks at the border of the
        // input: 9 samples inside, 6 along an edge, 4 in a corner. The result near a tile edge
        // therefore depends on how far the input reaches past the tile, which is what the tiled
        // test relies on.
        void run() override {
            const auto& stage = *static_cast<const MeanStage*>(this->stage);
            const Rect area = Rect::intersected(outputView->bounds(), stage.overwritten);
            // Needs an input in the context, so only tasks of a stage that asked for one may run.
            const Image<uchar>& in = *context->input;
            for (std::int32_t y = area.top; y < area.bottom; ++y)
                for (std::int32_t x = area.left; x < area.right; ++x)
                    for (int c = 0; c < 3; ++c) {
                        int sum = 0, n = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (in.bounds().contains({x + dx, y + dy})) {
                                    sum += in.pixelPtr(x + dx, y + dy)[c];
                                    ++n;
                                }
                        // Integer division drops the fraction. It does so identically for every
                        // tiling, so exact comparison works.
                        outputView->pixelPtr(x, y)[c] = static_cast<uchar>(sum / n);
                    }
        }
    };

    RenderStageTaskList<uchar> createTasks(int count, const RenderContext<uchar>& context) override {
        return makePartTasks<Task>(count, context);
    }
    // With a negative margin inputRect is left as it came in, which is how the stage asks for no
    // input.
    void inputRectForOutput(const Rect& tile, const Rect&, const RenderContext<uchar>&, const IntSize&,
                            Rect& inputRect) override {
        if (margin >= 0)
            inputRect = tile.inflated(margin);
    }
    Rect overwrittenRect(const Rect& tile, const RenderContext<uchar>&) override {
        return Rect::intersected(tile, overwritten);
    }
    // A null extra means that the stage wants no extra buffer. The same buffer is handed out each
    // time, so a test can read the filled samples through its own pointer.
    std::shared_ptr<VTImageBuffer> extraInputRect(const PixelFormat&, const RenderContext<uchar>&) override {
        extraSeen.push_back(extra);
        return extra;
    }

    int margin = 0; // below zero: no input
    Rect overwritten;
    std::shared_ptr<VTImageBuffer> extra;
    std::vector<std::shared_ptr<VTImageBuffer>> extraSeen;
};

RenderContext<uchar> contextOver(const Rect& image) {
    RenderContext<uchar> context;
    context.scaledImageBounds = image;
    context.scaledMaskRect = image;
    context.outputRect = image;
    return context;
}

std::shared_ptr<Image<uchar>> unwrittenTile(const Rect& tile) {
    auto out = std::make_shared<Image<uchar>>(PixelFormat::rgb(), tile);
    out->fillRect(kUnwritten, tile);
    return out;
}

// Runs every task even after one fails and returns the last code other than kResultDone. An empty
// list counts as done, so a caller that needs tasks to exist must check that separately.
VTResult runAll(const RenderStageTaskList<uchar>& tasks) {
    VTResult r = kResultDone;
    for (const auto& task : tasks)
        if (const VTResult t = ProcessTask<uchar>()(task); t != kResultDone)
            r = t;
    return r;
}

bool samePixel(const Image<uchar>& a, const Image<uchar>& b, std::int32_t x, std::int32_t y) {
    for (int c = 0; c < 3; ++c)
        if (a.pixelPtr(x, y)[c] != b.pixelPtr(x, y)[c])
            return false;
    return true;
}

} // namespace

// Example: the band (0,12,40,18) cut to the tile (10,5,30,25) claims (10,12,30,18). Rows 12 to 17
// must keep the marker value, while rows 5 to 11 and 18 to 24 must equal the input.
TEST(StagePassTest, CopiesTheInputExactlyWhereTheStageDoesNotOverwrite) {
    const Rect tile(10, 5, 30, 25);
    struct Case {
        const char* what;
        Rect overwritten;
    } cases[] = {
        {"nothing", Rect()},
        {"the whole tile", tile},
        {"a band through the middle", Rect(0, 12, 40, 18)},
        {"a corner reaching out of the tile", Rect(20, 15, 50, 40)},
        {"a part outside the tile", Rect(0, 0, 5, 5)},
    };
    for (const Case& c : cases) {
        RenderContext<uchar> context = contextOver(kImage);
        RecordingSource source;
        StagePass<uchar> pass(context, source, PixelFormat::rgb(), 3);
        MeanStage stage;
        stage.overwritten = c.overwritten;
        const auto out = unwrittenTile(tile);
        const PreparedStage<uchar> prepared = pass.prepare(stage, tile, out);
        ASSERT_EQ(prepared.result, kResultDone) << c.what;
        // With margin 0 the tile itself is read, once, even when the stage overwrites all of it or
        // none of it.
        ASSERT_EQ(source.inputRects, std::vector<Rect>{tile}) << c.what;
        const Rect claimed = Rect::intersected(c.overwritten, tile);
        // Before the tasks run: the input outside the claim, untouched samples inside it.
        for (std::int32_t y = tile.top; y < tile.bottom; ++y)
            for (std::int32_t x = tile.left; x < tile.right; ++x) {
                if (claimed.contains({x, y}))
                    ASSERT_EQ(out->pixelPtr(x, y)[1], kUnwritten) << c.what << " " << x << "," << y;
                else
                    ASSERT_TRUE(samePixel(*out, source.picture, x, y)) << c.what << " " << x << "," << y;
            }
        EXPECT_EQ(context.output, out);
        EXPECT_EQ(context.input->bounds(), tile);
    }
}

// Example: tile (0,0,20,10) grown by 4 is (-4,-4,24,14), and clipping to the 40 × 30 image leaves
// (0,0,24,14). The last tile grows to (43,33,52,42), still wholly outside the image, so no read
// may happen.
TEST(StagePassTest, InputRectangleIsTheStagesClippedToTheScaledImage) {
    struct Case {
        Rect tile;
        int margin;
        std::vector<Rect> asked;
    } cases[] = {
        {Rect(10, 5, 30, 25), 3, {Rect(7, 2, 33, 28)}},
        {Rect(0, 0, 20, 10), 4, {Rect(0, 0, 24, 14)}},
        {Rect(30, 20, 40, 30), 2, {Rect(28, 18, 40, 30)}},
        // Nothing asked, or nothing of it inside the image: no read.
        {Rect(10, 5, 30, 25), -1, {}},
        {Rect(45, 35, 50, 40), 2, {}},
    };
    for (const Case& c : cases) {
        RenderContext<uchar> context = contextOver(kImage);
        RecordingSource source;
        StagePass<uchar> pass(context, source, PixelFormat::rgb(), 2);
        MeanStage stage;
        stage.margin = c.margin;
        pass.prepare(stage, c.tile, unwrittenTile(c.tile));
        EXPECT_EQ(source.inputRects, c.asked) << c.tile.left << "," << c.tile.top << " margin " << c.margin;
        // The context must hold an input exactly when one was read.
        EXPECT_EQ(context.input != nullptr, !c.asked.empty());
    }
}

// Both stages go through one pass and one context, so an input left over from the first would show
// up in the second.
TEST(StagePassTest, StageWithoutInputSeesNoneAfterOneWithAndGetsTheBackdropInstead) {
    const Rect tile(0, 0, 40, 30);
    RenderContext<uchar> context = contextOver(kImage);
    RecordingSource source;
    StagePass<uchar> pass(context, source, PixelFormat::rgb(), 2);
    MeanStage reads;
    reads.overwritten = tile;
    MeanStage readsNone;
    readsNone.margin = -1;
    const auto out = unwrittenTile(tile);

    ASSERT_EQ(runAll(pass.prepare(reads, tile, out).tasks), kResultDone);
    // A snapshot of the first stage's result, since the second prepare gets the same output image.
    const auto written = unwrittenTile(tile);
    written->copyOverlapFrom(*out);
    // The second stage must leave the first's result alone: the input of the first is not its input.
    const PreparedStage<uchar> second = pass.prepare(readsNone, tile, out);
    EXPECT_EQ(context.input, nullptr);
    EXPECT_EQ(second.result, kResultDone);
    for (std::int32_t y = 0; y < tile.bottom; ++y)
        for (std::int32_t x = 0; x < tile.right; ++x)
            ASSERT_TRUE(samePixel(*out, *written, x, y)) << x << "," << y;

    // A backdrop fills the output only for a stage that reads no input.
    Image<uchar> backdrop(PixelFormat::rgb(), kImage);
    backdrop.fillRect(200, kImage);
    const auto fresh = unwrittenTile(tile);
    pass.prepare(readsNone, tile, fresh, &backdrop);
    EXPECT_EQ(fresh->pixelPtr(3, 3)[0], 200);
    const auto withInput = unwrittenTile(tile);
    pass.prepare(reads, tile, withInput, &backdrop);
    // This stage claims the whole tile, so no input is copied either. A value of 200 here would
    // mean that the backdrop was used despite the input.
    EXPECT_EQ(withInput->pixelPtr(3, 3)[0], kUnwritten);
}

TEST(StagePassTest, ExtraInputIsFilledOverItsOwnBoundsBeforeTheTasksAreMade) {
    const Rect tile(10, 5, 30, 25);
    RenderContext<uchar> context = contextOver(kImage);
    RecordingSource source;
    StagePass<uchar> pass(context, source, PixelFormat::rgb(), 4);
    MeanStage stage;
    // Reaches left of the tile, from x 5 to 10, and stops short of its bottom, so reading the
    // tile's rectangle instead would be noticed.
    stage.extra = std::make_shared<VTImageBuffer>(Rect(5, 6, 25, 16), 1, 3);
    const PreparedStage<uchar> prepared = pass.prepare(stage, tile, unwrittenTile(tile));
    ASSERT_EQ(prepared.result, kResultDone);
    EXPECT_EQ(source.extraRects, std::vector<Rect>{Rect(5, 6, 25, 16)});
    EXPECT_EQ(sampleAt<uchar>(*stage.extra, 12, 9, 2), source.picture.pixelPtr(12, 9)[2]);
    EXPECT_FALSE(prepared.tasks.empty());
    // The part count given to the pass is an upper limit on the tasks.
    EXPECT_LE(prepared.tasks.size(), 4u);
    for (const auto& task : prepared.tasks)
        EXPECT_NE(dynamic_cast<RenderStageTaskProgress*>(task->progressSink().get()), nullptr);
}

// The input is read first: when it fails, the extra buffer is not asked for, hence 0 extra reads.
// When only the extra read fails, it has been tried once and its code comes back.
TEST(StagePassTest, FailedReadsComeBackWithTheirCodeAndNoTasks) {
    const Rect tile(10, 5, 30, 25);
    struct Case {
        VTResult input, extra;
        std::size_t extraReads;
    } cases[] = {
        {kResultAborted, kResultDone, 0}, {VTResult(-5), kResultDone, 0}, {kResultDone, VTResult(-7), 1}};
    for (const Case& c : cases) {
        RenderContext<uchar> context = contextOver(kImage);
        RecordingSource source;
        source.inputResult = c.input;
        source.extraResult = c.extra;
        StagePass<uchar> pass(context, source, PixelFormat::rgb(), 2);
        MeanStage stage;
        stage.extra = std::make_shared<VTImageBuffer>(Rect(0, 0, 8, 8), 1, 3);
        const auto out = unwrittenTile(tile);
        const PreparedStage<uchar> prepared = pass.prepare(stage, tile, out);
        EXPECT_EQ(prepared.result, c.input != kResultDone ? c.input : c.extra);
        EXPECT_TRUE(prepared.tasks.empty());
        EXPECT_EQ(source.extraRects.size(), c.extraReads);
        if (c.input != kResultDone) {
            EXPECT_EQ(context.input, nullptr);
            EXPECT_EQ(out->pixelPtr(tile.left, tile.top)[0], kUnwritten);
        }
    }
}

// A null output is accepted here because an empty tile has no pixels to write.
TEST(StagePassTest, EmptyTileGetsNoTasks) {
    RenderContext<uchar> context = contextOver(kImage);
    RecordingSource source;
    StagePass<uchar> pass(context, source, PixelFormat::rgb(), 2);
    MeanStage stage;
    const PreparedStage<uchar> prepared = pass.prepare(stage, Rect(), nullptr);
    EXPECT_EQ(prepared.result, kResultDone);
    EXPECT_TRUE(prepared.tasks.empty());
    EXPECT_EQ(context.output, nullptr);
}

// A stage that reads around its tile renders the same pixels tile by tile as in one piece,
// whatever it claims to overwrite, as long as the pass reads the grown rectangle it asks for.
TEST(StagePassTest, TiledPassEqualsWholePass) {
    // The second rectangle leaves a border that must come from the input copy, so tiles also cross
    // the edge between copied and averaged pixels.
    const Rect overwrittenParts[] = {kImage, Rect(8, 4, 33, 22)};
    for (const Rect& overwritten : overwrittenParts) {
        MeanStage stage;
        // One pixel is what the 3 × 3 mean needs. With 0, a tile corner inside the image would
        // average 4 samples where the whole pass averages 9.
        stage.margin = 1;
        stage.overwritten = overwritten;
        RecordingSource source;

        RenderContext<uchar> wholeContext = contextOver(kImage);
        StagePass<uchar> wholePass(wholeContext, source, PixelFormat::rgb(), 1);
        const auto whole = unwrittenTile(kImage);
        ASSERT_EQ(runAll(wholePass.prepare(stage, kImage, whole).tasks), kResultDone);

        for (const Rect& tile : kImage.splitIntoParts(7)) {
            // Each tile gets its own context and pass, so nothing carries over between tiles. The
            // part count also differs from the whole pass, 3 against 1, so splitting into tasks
            // must not change pixels either.
            RenderContext<uchar> context = contextOver(kImage);
            StagePass<uchar> pass(context, source, PixelFormat::rgb(), 3);
            const auto out = unwrittenTile(tile);
            ASSERT_EQ(runAll(pass.prepare(stage, tile, out).tasks), kResultDone);
            for (std::int32_t y = tile.top; y < tile.bottom; ++y)
                for (std::int32_t x = tile.left; x < tile.right; ++x)
                    ASSERT_TRUE(samePixel(*out, *whole, x, y)) << x << "," << y;
        }
    }
}
