#pragma once

#include "image/Image.h"
#include "image/geometry/Rect.h"

#include <QFrame>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <vector>

namespace lustrane {

class Filter;
class GeneralFilter;
class IHostAdapter;

// The navigator: the whole current image, unfiltered, in a small square, with
// the part the preview shows outlined. Pressing or dragging asks the view to
// centre on that place.
class ThumbnailWidget : public QFrame {
    Q_OBJECT
public:
    // Preset previews render over the current setting of general.
    ThumbnailWidget(IHostAdapter* hostAdapter, GeneralFilter* general, int side);

    // The canvas and the picture on it (inclusive form), for tests.
    Rect canvasRect() const { return m_canvas ? m_canvas->bounds() : Rect(); }
    QRect pictureRect() const { return m_pictureRect; }
    QRectF navigatorRect() const { return m_navigatorRect; }
    bool hasPicture() const { return m_hasPicture; }
    bool waitingForImage() const { return m_waitingForImage; }
    const QImage* displayedPicture() const { return m_displayedPicture.get(); }
    const QImage* basePicture() const { return m_basePicture.get(); }

    // Preset previews: each finished one stays cached for the current picture.
    QString shownPath() const { return m_shownPath; }
    bool hasPreview(const QString& path) const { return m_previewCache.contains(path); }
    const QImage* preview(const QString& path) const;
    // Why the preview of path could not be made, or empty.
    QString previewFailure(const QString& path) const { return m_previewFailures.value(path); }
    static QStringList renderQueue();
    static bool renderingPresets();

    // Empties the queue of every navigator and aborts the preview under way;
    // true while that preview is still winding down.
    static bool ClearRenderQueue();

signals:
    void viewRecentered(double RelativeX, double RelativeY);

public slots:
    void setCurrentRectangle(QRectF Footprint);
    void NewImage();

    void RevertToNeutral();
    void ShowThisSetting(QString path);
    void RunRendering();
    void PreRenderTheseSettings(QStringList path);
    void ReRenderTheseSettings(QStringList path);
    void ReRenderCachedSettings();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void press(QMouseEvent* event);
    void buildOrWait();
    void buildPicture();
    void showMemoryError();
    void scheduleRun();
    void showPicture(const std::shared_ptr<QImage>& picture);
    void serveQueue();
    // The preview of one preset over the picture, or null when the render did
    // not finish; failure says why.
    std::shared_ptr<QImage> renderPreview(const QString& path, const std::shared_ptr<Filter>& filter,
                                          const Image<uchar>& source, Image<uchar>& output, QString& failure);
    std::shared_ptr<QImage> displayForm(Image<uchar>& canvas);

    IHostAdapter* m_host;
    GeneralFilter* m_general;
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

    QMap<QString, std::shared_ptr<QImage>> m_previewCache;
    QMap<QString, QString> m_previewFailures;
    QString m_shownPath;
    // Bumped by every new picture, so that a preview rendered for the old one
    // is dropped.
    int m_pictureGeneration = 0;
};

} // namespace lustrane
