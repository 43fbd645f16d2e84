/*
 * Allocates every level of a halving pyramid up front, then fills the levels one at a time on the
 * pool, each scaled from the one before. build starts level 1 through advancePyramid, which runs
 * again as each level ends until the count is reached. m_level is the level in work, so levelFor
 * hands out only levels below it. build and clear stop the running future before they touch the
 * levels.
 */
#include "render/ImagePyramid.h"

#include "image/PixelOperations.h"

#include <QDebug>
#include "image/math/StableMath.h"
#include "platform/CoreCount.h"
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <new>

namespace lustrane {

namespace {
constexpr float kLn2 = 0.6931472f;

float log2Single(int side) {
    return stableLog(static_cast<float>(side)) / kLn2;
}
} // namespace

ImagePyramid::ImagePyramid(QObject* parent) : QObject(parent) {
    // The watcher delivers finished through the event loop of its thread, so a level that ends in
    // the background is followed up only while that loop runs.
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ImagePyramid::advancePyramid);
}

ImagePyramid::~ImagePyramid() {
    stopRunningLevel();
}

int ImagePyramid::levelCountFor(const Rect& bounds) {
    const int minSide = std::min(bounds.width(), bounds.height());
    if (minSide < 1)
        return 1;
    // A shorter side of 1000 has a log2 of 9.97, floored to 9, which gives 9 - 5 + 1 = 5 levels; a
    // side of 50 gives 5 and so a single level.
    const double l = std::floor(static_cast<double>(log2Single(minSide)));
    return std::max(static_cast<int>(l) - 5, 0) + 1;
}

void ImagePyramid::stopRunningLevel() {
    // The tiles keep the level images alive by themselves; waiting here also
    // keeps them from finishing into a pyramid that has moved on.
    if (!m_future.isFinished()) {
        // cancel only keeps tiles that have not started from running; the wait is for those
        // already writing pixels.
        m_future.cancel();
        m_future.waitForFinished();
    }
    m_future = QFuture<VTResult>();
}

// Does not stop the future, so it may be called only when no level is running.
void ImagePyramid::reset() {
    m_level = 0;
    m_levels.clear();
    m_maskLevels.clear();
    m_tiles.clear();
    m_maskTiles.clear();
    m_hasMask = false;
}

void ImagePyramid::clear() {
    stopRunningLevel();
    reset();
}

VTResult ImagePyramid::build(const ImagePtr& image, const ImagePtr& mask) {
    stopRunningLevel();
    reset();
    if (!image)
        return kResultFailed;
    try {
        m_hasMask = mask != nullptr;
        const int n = levelCountFor(image->bounds());
        m_levels.resize(static_cast<std::size_t>(n));
        if (m_hasMask)
            m_maskLevels.resize(static_cast<std::size_t>(n));
        m_levels[0] = image;
        if (m_hasMask) {
            // The mask goes onto a zero-filled plane with the image's bounds: image areas it does
            // not cover read 0, and mask levels share the rectangles of the image levels.
            auto mask0 = std::make_shared<SingleChannelImage<uchar>>(image->bounds());
            mask0->fill(0);
            copyFromInRect<uchar>(*mask0, *mask, mask->bounds());
            m_maskLevels[0] = mask0;
        }
        Rect rect = image->bounds();
        for (int i = 1; i < n; ++i) {
            rect = rect.divideRoundUp(2);
            m_levels[static_cast<std::size_t>(i)] = std::make_shared<Image<uchar>>(image->format, rect);
            if (m_hasMask)
                m_maskLevels[static_cast<std::size_t>(i)] = std::make_shared<SingleChannelImage<uchar>>(rect);
        }
        m_level = 0;
        // An empty future counts as finished and holds no result, which lets the call below pass
        // the guard and the result check of advancePyramid.
        m_future = QFuture<VTResult>();
        advancePyramid();
        return kResultDone;
    } catch (const std::bad_alloc& e) {
        qDebug().noquote() << QStringLiteral(
                                  "Ran out of memory creating the image pyramid (%1). Cleaning up...")
                                  .arg(QString::fromLocal8Bit(e.what()));
        clear();
        return kResultOutOfMemory;
    } catch (...) {
        clear();
        return kResultFailed;
    }
}

void ImagePyramid::advancePyramid() {
    // A finished() left over from a stopped level can arrive while another
    // level runs or after the pyramid is complete: only the end of the
    // running level moves it on, and completion is signalled once.
    if (!m_future.isFinished() || (!m_levels.empty() && m_level >= levelCount()))
        return;
    // With 5 levels, the call from build moves 0 to 1 and starts level 1; the call after level 4
    // moves to 5 and completes the pyramid.
    ++m_level;
    // The number holds for image and mask separately, so a level with a mask can have twice as
    // many tiles.
    const int parts = std::max(1, platform::usableCoreCount() / 2);

    // The count is tested first because the call from build finds a future without a result to ask
    // for. A failed level drops the whole pyramid, and PyramidCompleted is not emitted.
    if (m_future.resultCount() > 0 && m_future.result() != kResultDone) {
        stopRunningLevel();
        reset();
        return;
    }
    // A finished signal that arrives after clear gets this far with m_level raised to 1; an empty
    // pyramid must report 0.
    if (m_levels.empty()) {
        m_level = 0;
        return;
    }
    if (m_level >= levelCount()) {
        m_level = levelCount();
        m_tiles.clear();
        m_maskTiles.clear();
        emit PyramidCompleted();
        return;
    }

    const ImagePtr& target = m_levels[static_cast<std::size_t>(m_level)];
    const ImagePtr& previous = m_levels[static_cast<std::size_t>(m_level - 1)];
    try {
        m_tiles = makeScaleTiles<uchar>(target, previous, previous->bounds(), target->bounds(), 1, parts);
        m_maskTiles.clear();
        if (m_hasMask) {
            const ImagePtr& maskTarget = m_maskLevels[static_cast<std::size_t>(m_level)];
            const ImagePtr& maskPrevious = m_maskLevels[static_cast<std::size_t>(m_level - 1)];
            m_maskTiles = makeScaleTiles<uchar>(maskTarget, maskPrevious, maskPrevious->bounds(),
                                                maskTarget->bounds(), 1, parts);
            // Mask tiles join the same future, so a level ends only when both its image and its
            // mask are scaled.
            m_tiles.insert(m_tiles.end(), m_maskTiles.begin(), m_maskTiles.end());
        }
    } catch (...) {
        reset();
        return;
    }

    // Sequential reduction calls reduceScaleResult from one thread at a time, so the accumulated
    // result needs no lock; the order does not matter because the gravest result wins.
    m_future =
        QtConcurrent::mappedReduced<VTResult>(m_tiles, ImageResize::ScaleTile<uchar>(), reduceScaleResult,
                                              QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
    if (m_future.isFinished())
        advancePyramid();
    else
        m_watcher.setFuture(m_future);
}

ImagePyramid::ImagePtr ImagePyramid::levelFor(const Rect& request) const {
    if (m_levels.empty())
        return nullptr;
    const ImagePtr& level0 = m_levels[0];
    if (!request.isInside(level0->bounds()))
        return level0;
    // For a shorter side of 4000 and a request of 900, 11.97 - 9.81 = 2.15 is floored to 2; level
    // 2 is 1000 pixels on that side and still holds the request.
    const int side0 = std::min(level0->width(), level0->height());
    const int sideR = std::min(request.width(), request.height());
    int e;
    if (side0 < 1)
        e = 0;
    else if (sideR < 1)
        e = levelCount(); // an empty request fits any level
    else
        e = static_cast<int>(std::clamp(
            std::floor(static_cast<double>(log2Single(side0)) - static_cast<double>(log2Single(sideR))), -1.0,
            1000.0));
    // Level m_level may still be being written, so m_level - 1 is the highest that can be used.
    int i = e < 0 ? 0 : std::min(e, m_level - 1);
    i = std::clamp(i, 0, levelCount() - 1);
    // The estimate compares sizes only; a request can be small enough and still lie outside the
    // level, so the search steps back to larger ones.
    while (i > 0 && !request.isInside(m_levels[static_cast<std::size_t>(i)]->bounds().inflated(2)))
        --i;
    return m_levels[static_cast<std::size_t>(i)];
}

} // namespace lustrane
