/*
 * Exercises a pyramid of image copies, each half the size of the one before, whose levels are
 * built after build() has returned and whose end is announced by the PyramidCompleted signal. A
 * test connects a counter, calls build(), then runs an event loop until level() reaches
 * levelCount(). The levels are compared with a direct resample, queried by rectangle and checked
 * for their masks. The last test interrupts builds by destroying, clearing or rebuilding the
 * pyramid.
 */
#include "render/ImagePyramid.h"
#include "RenderTestSupport.h"
#include "render/ImageResample.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace lustrane::test {
namespace {

// Four channels mean three colour channels plus alpha, so the format gets 3 and true; other counts
// pass through without alpha.
std::shared_ptr<Image<uchar>> noiseImage(const Rect& bounds, int channels, unsigned seed) {
    auto image = std::make_shared<Image<uchar>>(
        PixelFormat::make(PixelFormat::kModeRGB, channels == 4 ? 3 : channels, channels == 4), bounds);
    const auto noise = makeNoiseBuffer<uchar>(bounds, channels, seed);
    image->buffer.copyRectFrom(bounds, *noise);
    return image;
}

// Runs the event loop until the pyramid completes or 20 s pass.
bool waitForCompletion(ImagePyramid& pyramid, int& completions) {
    QElapsedTimer clock;
    clock.start();
    // Signals from finished work are delivered by this thread's event loop, so each turn runs a
    // nested loop for about 5 ms; merely sleeping would hold them back.
    while (pyramid.level() < pyramid.levelCount() && clock.elapsed() < 20000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Exactly one completion is required, so the counter must be zero before build() and a signal
    // sent twice fails the test.
    return completions == 1 && pyramid.level() == pyramid.levelCount();
}

TEST(ImagePyramidTest, LevelCounts) {
    // The shorter side decides: it is halved while it is at least 64, and each halving adds a
    // level. For 1000x600 it runs 600, 300, 150, 75, 37, which is four halvings and so five
    // levels. An empty image still has one.
    struct Case {
        int w, h, levels;
    } cases[] = {{63, 400, 1},   {64, 64, 2},     {127, 500, 2},   {128, 128, 3},
                 {1000, 600, 5}, {1024, 1500, 6}, {2047, 2047, 6}, {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ImagePyramid::levelCountFor(Rect(0, 0, c.w, c.h)), c.levels) << c.w << "x" << c.h;
}

TEST(ImagePyramidTest, BuildsHalvedLevelsFromThePreviousOne) {
    ImagePyramid pyramid;
    int completions = 0;
    QObject::connect(&pyramid, &ImagePyramid::PyramidCompleted, [&] { ++completions; });
    const auto image = noiseImage(Rect(0, 0, 1000, 600), 3, 1);
    ASSERT_EQ(pyramid.build(image, nullptr), kResultDone);
    ASSERT_TRUE(waitForCompletion(pyramid, completions));

    // Odd sides round up, so 125x75 becomes 63x38.
    const Rect expected[] = {Rect(0, 0, 1000, 600), Rect(0, 0, 500, 300), Rect(0, 0, 250, 150),
                             Rect(0, 0, 125, 75), Rect(0, 0, 63, 38)};
    ASSERT_EQ(pyramid.levelCount(), 5);
    EXPECT_EQ(pyramid.levelImage(0), image);
    EXPECT_FALSE(pyramid.hasMask());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pyramid.levelImage(i)->bounds(), expected[i]);
    for (int i = 1; i < 5; ++i) {
        // The reference starts from the pyramid's own previous level, because one large reduction
        // from level 0 would generally give other bytes than repeated halving.
        const auto previous = pyramid.levelImage(i - 1);
        Image<uchar> reference(previous->format, expected[i]);
        resample(reference, *previous, previous->bounds(), expected[i], 1);
        const auto level = pyramid.levelImage(i);
        for (int y = 0; y < expected[i].height(); ++y)
            ASSERT_EQ(
                std::memcmp(level->rowPtr(y), reference.rowPtr(y), std::size_t(expected[i].width()) * 3), 0)
                << "level " << i << " row " << y;
    }

    EXPECT_EQ(pyramid.levelFor(Rect(0, 0, 1000, 600)), pyramid.levelImage(0));
    // The smallest level whose bounds, grown by 2, contain the rectangle is chosen. 240x140 fits
    // level 2 (250x150) but not level 3 (125x75), while 260x160 exceeds even 252x152 and goes to
    // level 1.
    EXPECT_EQ(pyramid.levelFor(Rect(0, 0, 240, 140)), pyramid.levelImage(2));
    EXPECT_EQ(pyramid.levelFor(Rect(0, 0, 260, 160)), pyramid.levelImage(1));
    // Starting 5 pixels left of the image, this lies inside no grown level, so level 0 is the
    // fallback.
    EXPECT_EQ(pyramid.levelFor(Rect(-5, 0, 100, 100)), pyramid.levelImage(0));
    EXPECT_EQ(pyramid.levelFor(Rect(0, 0, 20, 20)), pyramid.levelImage(4));
    // Inside the image but not inside level 2 grown by 2: a larger level serves.
    EXPECT_EQ(pyramid.levelFor(Rect(500, 300, 740, 440)), pyramid.levelImage(0));
}

TEST(ImagePyramidTest, OneLevelCompletesInsideBuild) {
    ImagePyramid pyramid;
    int completions = 0;
    QObject::connect(&pyramid, &ImagePyramid::PyramidCompleted, [&] { ++completions; });
    // A width of 63 leaves a single level, and the signal is sent before build() returns, so the
    // connection has to be made first.
    ASSERT_EQ(pyramid.build(noiseImage(Rect(0, 0, 63, 90), 3, 2), nullptr), kResultDone);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pyramid.level(), 1);
}

TEST(ImagePyramidTest, MaskLevelsFollowAndASmallMaskLeavesZeros) {
    ImagePyramid pyramid;
    int completions = 0;
    QObject::connect(&pyramid, &ImagePyramid::PyramidCompleted, [&] { ++completions; });
    // The mask covers just the left 100 of the image's 1001 columns; the remaining columns must
    // read as 0.
    auto mask = std::make_shared<SingleChannelImage<uchar>>(Rect(0, 0, 100, 601));
    mask->fill(255);
    ASSERT_EQ(pyramid.build(noiseImage(Rect(0, 0, 1001, 601), 4, 3), mask), kResultDone);
    ASSERT_TRUE(waitForCompletion(pyramid, completions));
    ASSERT_TRUE(pyramid.hasMask());
    EXPECT_EQ(pyramid.levelImage(1)->bounds(), Rect(0, 0, 501, 301));
    for (int i = 0; i < pyramid.levelCount(); ++i)
        EXPECT_EQ(pyramid.maskLevel(i)->bounds(), pyramid.levelImage(i)->bounds());
    const auto& level0 = static_cast<const SingleChannelImage<uchar>&>(*pyramid.maskLevel(0));
    EXPECT_EQ(level0.valueAt({50, 300}), 255);
    EXPECT_EQ(level0.valueAt({500, 300}), 0);
    // Column 10 here comes from about column 20 of level 0, inside the mask, and column 400 from
    // about 800, outside it.
    const auto& level1 = static_cast<const SingleChannelImage<uchar>&>(*pyramid.maskLevel(1));
    EXPECT_EQ(level1.valueAt({10, 100}), 255);
    EXPECT_EQ(level1.valueAt({400, 100}), 0);
}

// Under the address sanitizer a tile writing a freed level shows at once.
TEST(ImagePyramidTest, ClearingOrDestroyingWhileLevelsBuildIsSafe) {
    const auto image = noiseImage(Rect(0, 0, 2400, 1600), 3, 4);
    for (int round = 0; round < 3; ++round) {
        auto pyramid = std::make_unique<ImagePyramid>();
        ASSERT_EQ(pyramid->build(image, nullptr), kResultDone);
        pyramid.reset();
    }
    ImagePyramid pyramid;
    int completions = 0;
    QObject::connect(&pyramid, &ImagePyramid::PyramidCompleted, [&] { ++completions; });
    ASSERT_EQ(pyramid.build(image, nullptr), kResultDone);
    // Clearing drops level 0 too, so levelFor() has no fallback left and returns null.
    pyramid.clear();
    EXPECT_EQ(pyramid.level(), 0);
    EXPECT_EQ(pyramid.levelFor(Rect(0, 0, 10, 10)), nullptr);
    // Builds twice in a row: only the second completes, once.
    ASSERT_EQ(pyramid.build(image, nullptr), kResultDone);
    ASSERT_EQ(pyramid.build(noiseImage(Rect(0, 0, 800, 700), 3, 5), nullptr), kResultDone);
    ASSERT_TRUE(waitForCompletion(pyramid, completions));
    EXPECT_EQ(pyramid.levelImage(0)->bounds(), Rect(0, 0, 800, 700));
    // Stray finished() signals from the stopped builds have had their chance to arrive.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(completions, 1);
}

} // namespace
} // namespace lustrane::test
