#pragma once

#include "image/Image.h"
#include "image/Rect.h"

#include <QFrame>
#include <QImage>
#include <QRectF>

#include <memory>
#include <vector>

namespace lustrane {

class IHostAdapter;

// The navigator: the whole current image, unfiltered, in a small square, with
// the part the preview shows outlined. Pressing or dragging asks the view to
// centre on that place.
class ThumbnailWidget : public QFrame {
    Q_OBJECT
public:
    ThumbnailWidget(IHostAdapter* hostAdapter, int side);

    // The canvas and the picture on it (inclusive form), for tests.
    Rect canvasRect() const { return m_canvas ? m_canvas->bounds() : Rect(); }
    QRect pictureRect() const { return m_pictureRect; }
    QRectF navigatorRect() const { return m_navigatorRect; }
    bool hasPicture() const { return m_hasPicture; }
    bool waitingForImage() const { return m_waitingForImage; }
    const QImage* displayedPicture() const { return m_displayedPicture.get(); }

signals:
    void viewRecentered(double RelativeX, double RelativeY);

public slots:
    void setCurrentRectangle(QRectF Footprint);
    void NewImage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void press(QMouseEvent* event);
    void buildOrWait();
    void buildPicture();
    void showMemoryError();

    IHostAdapter* m_host;
    std::shared_ptr<Image<uchar>> m_canvas;
    std::shared_ptr<Image<uchar>> m_sourceCanvas;
    std::shared_ptr<Image<uchar>> m_picture;
    std::shared_ptr<QImage> m_basePicture;
    std::shared_ptr<QImage> m_displayedPicture;
    std::shared_ptr<std::vector<uchar>> m_displayBuffer;
    QRectF m_navigatorRect;
    QRect m_pictureRect{QPoint(0, 0), QPoint(-1, -1)};
    Rect m_imageBounds;
    bool m_hasPicture = false;
    bool m_pictureFailed = false;
    bool m_errorPending = false;
    bool m_waitingForImage = false;
    double m_lastRelativeX = -1.0;
    double m_lastRelativeY = -1.0;
};

} // namespace lustrane
