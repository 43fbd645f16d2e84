#pragma once

#include "image/Image.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "render/ImageResize.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <vector>

namespace lustrane {

// The current image at full size and at successive halvings (with matching
// mask levels when there is a mask), built one level after the other in the
// background on Qt's global thread pool. Main thread only.
class ImagePyramid : public QObject {
    Q_OBJECT
public:
    using ImagePtr = std::shared_ptr<Image<uchar>>;

    explicit ImagePyramid(QObject* parent = nullptr);
    // Stops a running level and waits for its tiles.
    ~ImagePyramid() override;

    // Replaces the levels (stopping a level still running) and starts
    // building. 0 when started, -108 out of memory, -1 any other failure.
    // A one-level pyramid emits PyramidCompleted before this returns.
    VTResult build(const ImagePtr& image, const ImagePtr& mask);

    // The smallest finished level whose bounds, grown by 2, contain request;
    // level 0 for a request outside the image. Null before any build.
    ImagePtr levelFor(const Rect& request) const;

    // Stops a running level and empties the pyramid.
    void clear();

    // The level being built; the number of levels once complete; 0 when empty.
    int level() const { return m_level; }
    int levelCount() const { return static_cast<int>(m_levels.size()); }
    bool hasMask() const { return m_hasMask; }
    ImagePtr levelImage(int i) const { return m_levels.at(static_cast<std::size_t>(i)); }
    ImagePtr maskLevel(int i) const { return m_maskLevels.at(static_cast<std::size_t>(i)); }

    // Levels needed so that the shorter side stays at about 32 pixels or more.
    static int levelCountFor(const Rect& bounds);

signals:
    void PyramidCompleted();

public slots:
    void advancePyramid();

private:
    void stopRunningLevel();
    void reset();

    int m_level = 0;
    std::vector<ImagePtr> m_levels;
    std::vector<ImagePtr> m_maskLevels;
    std::vector<ImageResize::ScaleTileDataPtr<uchar>> m_tiles;
    std::vector<ImageResize::ScaleTileDataPtr<uchar>> m_maskTiles;
    QFuture<VTResult> m_future;
    QFutureWatcher<VTResult> m_watcher;
    bool m_hasMask = false;
};

} // namespace lustrane
