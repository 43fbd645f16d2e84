/*
 * Checks how the navigator queues, renders, caches and shows previews of presets. The fixture sets
 * up a real host with a filter, empties the render queue and loads a picture; the tests then name
 * preset files to the widget and let the event loop serve the queue. Each path ends with either a
 * cached preview or a failure text. The queue belongs to the ThumbnailWidget class and not to one
 * widget, so every fixture must leave it empty and idle for the next. One test compares a preview
 * with a separate run of the final renderer.
 */
#include "PreviewTestSupport.h"
#include "UiTestSupport.h"

#include "filter/FilterFactory.h"
#include "filter/PresetReaders.h"
#include "image/Image.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "ui/preview/ThumbnailWidget.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

using namespace lustrane;
using namespace lustrane::test;

namespace {

QString factoryPreset(const char* fileName) {
    return QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets/") + fileName;
}

const char* const kOldRedBrick = "Brick Wall__Old Red Brick.f1s";
const char* const kDarkClinker = "Brick Wall__Dark Clinker.f1s";
const char* const kConcrete = "Brick Wall__Concrete Blocks.f1s";

// A navigator over the landscape sample with Brick Wall chosen.
struct NavigatorFixture {
    NavigatorFixture() : navigator(host.adapter.get(), host.general, 260) {
        EXPECT_TRUE(host.ok);
        EXPECT_TRUE(applySettingByName(*host.general, QStringLiteral("Brick Wall")));
        // Presets left over from another navigator would otherwise stand in the queue that the
        // tests compare item by item.
        ThumbnailWidget::ClearRenderQueue();
        navigator.NewImage();
        EXPECT_TRUE(navigator.hasPicture());
    }
    // Members are destroyed after this body, so a render still under way has to end first, while
    // the navigator and the host it uses exist. The queue is cleared before the wait so that no
    // further preset starts.
    ~NavigatorFixture() {
        ThumbnailWidget::ClearRenderQueue();
        waitFor([] { return !ThumbnailWidget::renderingPresets(); });
    }
    // Runs the event loop until the preset is settled. A failure also counts as settled, so a
    // caller that needs the picture must check preview() or hasPreview() itself.
    bool waitForPreview(const QString& path) {
        return waitFor(
            [&] { return navigator.hasPreview(path) || !navigator.previewFailure(path).isEmpty(); });
    }
    // The navigator is built from the host's adapter and filter, so the host is declared first and
    // destroyed last.
    PreviewHost host;
    ThumbnailWidget navigator;
};

// What the final renderer makes of the preset over the navigator's own
// picture, on the grey canvas, in the navigator's display form.
QImage expectedPreview(NavigatorFixture& f, const QString& path) {
    const QImage& base = *f.navigator.basePicture();
    const QRect placed = f.navigator.pictureRect();
    // pictureRect() is the inclusive form of the picture's bounds.
    const int w = placed.width() - 1, h = placed.height() - 1;
    const PixelFormat format = PixelFormat::rgb(false);
    Image<uchar> source(format, Rect(0, 0, w, h));
    // Rows are copied one at a time because QImage pads its lines to a multiple of four bytes, and
    // because the picture may start to the right of the canvas edge. Three bytes per pixel match
    // the RGB format on both sides.
    for (int y = 0; y < h; ++y)
        std::memcpy(source.rowPtr(y), base.constScanLine(placed.top() + y) + 3 * placed.left(),
                    std::size_t(w) * 3);
    Image<uchar> output(format, Rect(0, 0, w, h));
    // The output starts as a copy of the picture, so pixels that the render does not write keep
    // the picture's colours.
    output.copyOverlapFrom(source);

    // The preset is read into a copy, so the filter's own parameters stay as the navigator sees
    // them.
    ParameterMap parameters = f.host.general->currentParameters();
    bool changed = false;
    EXPECT_TRUE(readPresetFileHook(path, parameters, changed));
    IHostAdapter& a = *f.host.adapter;
    // Wraps a buffer in a shared pointer that frees nothing. The two local images own the memory,
    // and being declared earlier they outlive the request.
    const auto view = [](VTImageBuffer& b) {
        return std::shared_ptr<VTImageBuffer>(&b, [](VTImageBuffer*) {});
    };
    const Rect bounds = source.bounds();
    // The scale is the picture's width over the image's: 257 pixels for an image 1200 wide gives
    // about 0.214. The render bounds cover the whole reduced picture.
    const RenderRequest request(nullptr, nullptr, createFilter(0), double(w) / a.currentImageBounds().width(),
                                true, parameters, a.hasTransparencyMask(), a.isBatchCapable(), format,
                                a.currentImageBounds(), a.currentMaskRect(), a.currentWholeImageBounds(), 0,
                                3, view(source.buffer), view(output.buffer), nullptr, nullptr, bounds,
                                bounds);
    EXPECT_EQ(finalRender(request), kResultDone);

    QImage expected(base.size(), QImage::Format_RGB888);
    expected.fill(QColor(41, 41, 41));
    for (int y = 0; y < h; ++y)
        std::memcpy(expected.scanLine(placed.top() + y) + 3 * placed.left(), output.rowPtr(y),
                    std::size_t(w) * 3);
    return expected;
}

} // namespace

TEST(NavigatorPresetPreviewTest, HoveredPresetShowsTheFinalRenderOfItOverThePicture) {
    NavigatorFixture f;
    const QString path = factoryPreset(kOldRedBrick);
    f.navigator.ShowThisSetting(path);
    ASSERT_TRUE(f.waitForPreview(path));
    ASSERT_TRUE(f.navigator.preview(path));
    // These accessors return pointers, so the check is that the very same image object is on
    // display, not merely one with equal pixels.
    EXPECT_EQ(f.navigator.displayedPicture(), f.navigator.preview(path));
    const QImage shown = f.navigator.preview(path)->convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(shown == expectedPreview(f, path)) << "the preview differs from the final render";
    // Without this check, a preset that changed nothing would pass the comparison above even if no
    // preset had been applied.
    EXPECT_FALSE(shown == f.navigator.basePicture()->convertToFormat(QImage::Format_RGB888));

    // Leaving the tree shows the picture at once; hovering again takes the cache.
    f.navigator.ShowThisSetting(QString());
    EXPECT_EQ(f.navigator.displayedPicture(), f.navigator.basePicture());
    f.navigator.ShowThisSetting(path);
    EXPECT_EQ(f.navigator.displayedPicture(), f.navigator.preview(path));
    EXPECT_TRUE(ThumbnailWidget::renderQueue().isEmpty());
}

TEST(NavigatorPresetPreviewTest, TheLastHoveredPresetRendersNextAndEarlierOnesAreCachedUnshown) {
    NavigatorFixture f;
    const QString a = factoryPreset(kOldRedBrick), b = factoryPreset(kDarkClinker);
    // Both hovered before the queue is served: B stands first.
    f.navigator.ShowThisSetting(a);
    // Neither call runs the event loop, so nothing has rendered yet and the queue can still be
    // compared in full.
    f.navigator.ShowThisSetting(b);
    EXPECT_EQ(ThumbnailWidget::renderQueue(), (QStringList{b, a}));
    ASSERT_TRUE(f.waitForPreview(b));
    EXPECT_EQ(f.navigator.displayedPicture(), f.navigator.preview(b));
    ASSERT_TRUE(f.waitForPreview(a));
    EXPECT_EQ(f.navigator.displayedPicture(), f.navigator.preview(b)) << "A is cached, not shown";
}

TEST(NavigatorPresetPreviewTest, QueueingSlotsFollowTheirRules) {
    NavigatorFixture f;
    const QString a = factoryPreset(kOldRedBrick), b = factoryPreset(kDarkClinker),
                  c = factoryPreset(kConcrete);

    // Nothing cached: nothing to render again, no run.
    f.navigator.ReRenderCachedSettings();
    EXPECT_TRUE(ThumbnailWidget::renderQueue().isEmpty());
    f.navigator.ReRenderTheseSettings({});
    EXPECT_TRUE(ThumbnailWidget::renderQueue().isEmpty());

    // An expanded branch queues its presets; a hovered one goes first as well.
    f.navigator.PreRenderTheseSettings({a, b, c});
    f.navigator.ShowThisSetting(c);
    // The hovered preset is put in front without removing its earlier entry, so c stands in the
    // queue twice.
    EXPECT_EQ(ThumbnailWidget::renderQueue(), (QStringList{c, a, b, c}));
    // All three previews can exist while the second entry for c is still to be dealt with. Waiting
    // for the rendering to end as well leaves the queue empty for the exact comparisons below.
    ASSERT_TRUE(waitFor([&] {
        return f.navigator.hasPreview(a) && f.navigator.hasPreview(b) && f.navigator.hasPreview(c) &&
               !ThumbnailWidget::renderingPresets();
    }));

    // A changed preset loses its preview and is queued again.
    f.navigator.ReRenderTheseSettings({b});
    EXPECT_FALSE(f.navigator.hasPreview(b));
    EXPECT_EQ(ThumbnailWidget::renderQueue(), QStringList{b});
    ASSERT_TRUE(f.waitForPreview(b));

    // All cached previews are dropped and queued. Sorted by path, Concrete Blocks comes before
    // Dark Clinker and Old Red Brick, hence c, b, a.
    f.navigator.ReRenderCachedSettings();
    EXPECT_EQ(ThumbnailWidget::renderQueue(), (QStringList{c, b, a})); // in path order
    EXPECT_FALSE(f.navigator.hasPreview(a));
}

TEST(NavigatorPresetPreviewTest, AnUnreadablePresetGetsAMarkAndNoPreview) {
    NavigatorFixture f;
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Truncated.f1s", "<setting vtxml_version=\"1\"><langu"},
        {"Empty.f1s", ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.path() + "/" + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes the buffered bytes to disk before the navigator opens the same path.
        file.close();
        f.navigator.ShowThisSetting(path);
        ASSERT_TRUE(f.waitForPreview(path)) << c.name;
        EXPECT_FALSE(f.navigator.hasPreview(path));
        // The failure text names the file and doubles as the tool tip, while the plain picture
        // stays on display.
        EXPECT_TRUE(f.navigator.previewFailure(path).contains(path));
        EXPECT_EQ(f.navigator.displayedPicture(), f.navigator.basePicture());
        EXPECT_EQ(f.navigator.toolTip(), f.navigator.previewFailure(path));
    }
    f.navigator.ShowThisSetting(QString());
    EXPECT_TRUE(f.navigator.toolTip().isEmpty());
}

TEST(NavigatorPresetPreviewTest, ANewPictureDropsThePreviewUnderWayAndClearingStopsIt) {
    NavigatorFixture f;
    const QString a = factoryPreset(kOldRedBrick), b = factoryPreset(kDarkClinker);
    for (const bool newImage : {true, false}) {
        SCOPED_TRACE(newImage ? "new image" : "clear the queue");
        f.navigator.ShowThisSetting(QString());
        // Acts from inside the render's own event loop, as the window would.
        bool acted = false, answer = false, queueEmptied = false;
        QTimer during;
        // With an interval of zero the timer fires whenever an event loop turns, including the one
        // that runs during a render. The handler does nothing until a render is under way, and
        // then acts once.
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (acted || !ThumbnailWidget::renderingPresets())
                return;
            acted = true;
            if (newImage)
                f.navigator.NewImage();
            else
                answer = ThumbnailWidget::ClearRenderQueue();
            queueEmptied = ThumbnailWidget::renderQueue().isEmpty();
        });
        during.start();
        // This slot drops cached previews before queueing, so both rounds start by rendering,
        // whatever the first one left behind.
        f.navigator.ReRenderTheseSettings({a, b});
        ASSERT_TRUE(waitFor([&] { return acted && !ThumbnailWidget::renderingPresets(); }));
        EXPECT_TRUE(queueEmptied);
        if (!newImage) {
            EXPECT_TRUE(answer) << "the close must wait for the preview under way";
        }
        // With nothing rendering any more the call returns false, the opposite of its answer
        // during the render.
        EXPECT_FALSE(ThumbnailWidget::ClearRenderQueue());
        // The queue was emptied while the first preset rendered, so b never got its turn. For a,
        // only the new-image round makes a demand, since its finished preview would show the old
        // picture.
        EXPECT_FALSE(f.navigator.hasPreview(b));
        if (newImage) {
            EXPECT_FALSE(f.navigator.hasPreview(a)) << "a preview of the old picture";
        }
    }
}
