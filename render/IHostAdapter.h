#pragma once

#include "filter/IFilterHost.h"
#include "filter/ParameterMap.h"
#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace lustrane {

// The application's one view of where images come from and where results go:
// the standalone adapter over image files, or the remote adapter that talks to
// the host plug-in. Everything runs on the main thread unless said otherwise.
// The image rectangles, selection and mask facts and the single-colour
// conversion come from IFilterHost, which the filter model holds.
class IHostAdapter : public QObject, public IFilterHost {
    Q_OBJECT
public:
    using BufferPtr = std::shared_ptr<VTImageBuffer>;

    explicit IHostAdapter(QObject* parent = nullptr) : QObject(parent) {}
    ~IHostAdapter() override = default;

    // --- The current image ---
    // Bytes per sample: 1, 2 or 4.
    virtual int currentImageDepth() = 0;
    virtual Rect currentWholeImageBounds() = 0;
    virtual QString currentImageName() = 0;
    virtual bool currentImageHasMask() = 0;

    // --- Pixels ---
    // rect in full-size coordinates; fills the one-channel destination where
    // they overlap. -1 when the host has no mask.
    virtual VTResult readMaskPixels(const Rect& rect, VTImageBuffer& destination) = 0;
    // destination's part of the mask scaled to size; an empty destination gives 0.
    virtual VTResult readScaledMaskPixels(SingleChannelImage<uchar>& destination, const IntSize& size) = 0;
    // destination's part of the whole image scaled to size, from the pyramid when allowed and built.
    virtual VTResult readScaledImage(Image<uchar>& destination, const IntSize& size, bool allowPyramid) = 0;
    // destination's bounds are in the coordinates of the image scaled to size.
    virtual VTResult readScaledInputPixels(VTImageBuffer& destination, const IntSize& size) = 0;
    virtual VTResult readInputPixels(VTImageBuffer& destination) = 0;
    // The whole mask (one channel); empty when there is none.
    virtual BufferPtr maskImage() = 0;
    // pixels' bounds are in output coordinates.
    virtual VTResult writeOutputPixels(const VTImageBuffer& pixels) = 0;
    // The layout of image, or of the current image when image is empty.
    virtual PixelFormat pixelFormat(const BufferPtr& image) = 0;

    // --- Colour ---
    // Converts image into target's colour mode; may replace image.
    virtual VTResult convertImageColorSpace(std::shared_ptr<Image<uchar>>& image,
                                            const PixelFormat& target) = 0;
    virtual void foregroundColor(int& space, std::uint16_t* components) = 0;
    virtual void backgroundColor(int& space, std::uint16_t* components) = 0;

    // --- Host facts ---
    virtual bool canOutputToNewLayer() = 0;
    // position may be null; with destination (width × 4 × height bytes,
    // ARGB32 memory order) the result goes there, else image is corrected in place.
    virtual void colorCorrectForDisplay(Image<uchar>& image, const IntPoint* position,
                                        uchar* destination) = 0;

    // --- The images of a run ---
    virtual bool hasMultipleImages() = 0;
    virtual int imageCount() = 0;
    virtual int currentImageIndex() = 0;
    virtual bool setCurrentImage(int imageID, bool prepare) = 0;
    virtual void setImageSettings(int imageID, const ParameterMap& settings) = 0;
    // A fresh map when none is stored.
    virtual ParameterMap imageSettings(int imageID) = 0;
    virtual QString imageName(int imageID) = 0;
    virtual bool imageHasAlpha(int imageID) = 0;
    virtual int imageTag(int imageID) = 0;
    virtual bool isBatchCapable() = 0;
    virtual QString hostNameAndVersion() = 0;
    virtual bool hasScriptParameters() = 0;
    virtual bool isInSmartLayer() = 0;
    virtual bool isPlayingAction() = 0;
    virtual void prepareOutputImage(const IntSize& size) = 0;
    virtual std::shared_ptr<Image<uchar>> loadImageFile(int imageID, const PixelFormat& requestedFormat) = 0;
    virtual QList<int> imageIDs() = 0;
    virtual void removeImages(const QList<int>& imageIDs) = 0;
    virtual void addFiles(const QStringList& paths) = 0;
    virtual bool isLaminor() = 0;
    virtual bool isSessionStarted() = 0;

public slots:
    virtual void onOK() = 0;
    virtual void onCancel() = 0;
    virtual void onFinishedRendering(int imageID, int result) = 0;
    virtual void BuildImagePyramid() = 0;
    virtual void DestroyImagePyramid() = 0;

signals:
    void exitApplication();
    void RenderFiles(const QList<int>& imageIDs);
    void showUI();
    void hideUI();
    void ImagePyramidDone();
    void currentImageChanged(int imageID);
    void FilesAdded(const QList<int>& imageIDs);
    void FilesRemoved(const QList<int>& imageIDs);
};

} // namespace lustrane
