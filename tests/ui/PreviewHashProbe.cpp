/*
 * Drives the tile renderer over a fixed set of settings, selections and views and writes one line
 * of text for each combination. For each view a new renderer makes its low and full resolution
 * passes, and each tile's result is reduced to its bounds and a hash of its pixels. Errors and
 * timeouts are written as text too, so they show up as differences between two files and do not
 * stop the run.
 */
#include "PreviewTestSupport.h"

#include "ui/preview/TileRenderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

using namespace lustrane;
using namespace lustrane::test;

// A fingerprint of both preview tiles' results for every rendering setting, written to the file
// that LUSTRANE_PREVIEW_HASHES names: restructuring work compares the files written before and
// after to prove the preview's pixels did not move. Without the variable the test does nothing.
namespace {

// Each byte is mixed in by an exclusive or and a multiplication that wraps at 64 bits, so the
// order of the bytes matters as well as their values. Only the bytes of real pixels are read, row
// by row, so padding between rows cannot change the result.
std::uint64_t fnv(const Image<uchar>& image) {
    std::uint64_t h = 1469598103934665603ull;
    const int bytes = image.width() * image.format.totalChannels;
    for (std::int32_t y = image.bounds().top; y < image.bounds().bottom; ++y) {
        const uchar* p = image.rowPtr(y);
        for (int i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// The hash does not cover the bounds, so they are written beside it; a result that merely moved
// still differs. The hash is padded to 16 hexadecimal digits.
QString describe(const PreviewTile& tile) {
    const auto out = tile.outputImage();
    if (tile.resultStale() || !out)
        return QStringLiteral("none");
    const Rect b = out->bounds();
    return QStringLiteral("%1,%2,%3,%4 %5")
        .arg(b.left)
        .arg(b.top)
        .arg(b.right)
        .arg(b.bottom)
        .arg(fnv(*out), 16, 16, QLatin1Char('0'));
}

struct View {
    const char* name;
    double zoom;
    QRectF exposed;
    QRectF viewport;
};

// Both tiles' results for one view, or the error the pass reported.
QString hashesOf(IHostAdapter* adapter, GeneralFilter* general, const QRectF& scene, const View& view) {
    TileRenderer renderer(adapter, general);
    // Filled when the low resolution tile reports its result, not at the end of the pass. If it
    // never reports, the line shows "-", which differs from "none" for a tile without a valid
    // result.
    QString low;
    QObject::connect(&renderer.lowResTile(), &PreviewTile::processDone,
                     [&] { low = describe(renderer.lowResTile()); });
    QStringList errors;
    QObject::connect(&renderer, &TileRenderer::renderingError,
                     [&](const PreviewErrorException& e) { errors << e.message(); });
    QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
    QPoint offset;
    renderer.SetView(offset, view.exposed, scene, view.viewport, view.zoom);
    renderer.Step1();
    // An error ends the wait as well, since the full pass may then never complete. Signals are
    // connected before Step1, so none is lost.
    if (!waitFor([&] { return completed.count() == 1 || !errors.isEmpty(); }, 60000))
        return QStringLiteral("timed out");
    if (!errors.isEmpty())
        return QStringLiteral("error ") + errors.first();
    return QStringLiteral("low %1 full %2")
        .arg(low.isEmpty() ? QStringLiteral("-") : low, describe(renderer.fullResTile()));
}

} // namespace

TEST(PreviewHashProbe, WritesTheHashesOfEveryRenderingSetting) {
    const QString target = qEnvironmentVariable("LUSTRANE_PREVIEW_HASHES");
    if (target.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_PREVIEW_HASHES to a file to write";
    ensureUiApplication();
    const QString shipped = QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets");
    QStringList settings = {"Animal Fur", "Backlight", "Bevel", "Brick Wall"};
    // Sorting by name keeps the order of the lines the same from run to run.
    settings += QDir(shipped).entryList({"*.f1s"}, QDir::Files, QDir::Name);

    // The whole picture in the low-resolution and the full pass, and a part of it at 1:1.
    const View views[] = {{"whole", 0.5, QRectF(0, 0, 1200, 800), QRectF(0, 0, 620, 445)},
                          {"part", 1.0, QRectF(400, 250, 400, 300), QRectF(0, 0, 400, 300)}};

    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream text(&out);
    for (bool selection : {false, true}) {
        std::unique_ptr<StandaloneHostAdapter> adapter;
        if (selection)
            adapter = std::make_unique<EllipseSelectionAdapter>(Rect(180, 160, 940, 680), 12.0);
        else
            adapter = std::make_unique<StandaloneHostAdapter>();
        adapter->addFiles({sampleFile("landscape.jpg")});
        ASSERT_TRUE(adapter->setCurrentImage(adapter->imageIDs().first(), true));
        IGeneralFilter* service = createGeneralFilter(adapter.get(), 0);
        auto* general = dynamic_cast<GeneralFilter*>(service);
        ASSERT_NE(general, nullptr);
        for (const QString& setting : settings) {
            // One filter serves all settings of a round, so the mode left by the previous setting
            // is reset first.
            general->currentParameters().insert(keys::FilterMode, 0);
            const bool preset = setting.endsWith(QLatin1String(".f1s"));
            // The category is the part of the file name before the double underscore: "Brick Wall"
            // for "Brick Wall__Old Red Brick.f1s".
            const bool applied = preset ? applyFactoryPreset(*general, setting.section("__", 0, 0), setting)
                                        : applySettingByName(*general, setting);
            ASSERT_TRUE(applied) << setting.toStdString();
            const QRectF scene(QPointF(0, 0), QSizeF(general->outputSize()));
            for (const View& view : views)
                text << setting << " selection" << int(selection) << " " << view.name << ": "
                     << hashesOf(adapter.get(), general, scene, view) << "\n";
            // Flushing after each setting keeps the finished lines if a later one stops the run.
            text.flush();
        }
        // The filter was created on this adapter, so it is destroyed before the adapter goes out
        // of scope.
        destroyGeneralFilter(service);
    }
}
