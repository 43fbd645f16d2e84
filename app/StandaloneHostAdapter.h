#pragma once

#include "app/codecs/ImageIO.h"
#include "render/IHostAdapter.h"
#include "render/ImagePyramid.h"

#include <QMap>

#include <memory>

namespace lustrane {

// The host adapter of a standalone run: the images are files, read with
// ImageIO when they become current; results go back to files through the
// render-to-disk loop. There is no selection and no mask; colours convert
// with the adapter's own plain formulas.
class StandaloneHostAdapter : public IHostAdapter {
    Q_OBJECT
public:
    explicit StandaloneHostAdapter(QObject* parent = nullptr);
    ~StandaloneHostAdapter() override;

    // IFilterHost
    Rect currentImageBounds() const override;
    Rect currentMaskRect() const override { return currentImageBounds(); }
    PixelFormat currentPixelFormat() const override;
    bool currentImageHasSelection() const override { return false; }
    bool hasTransparencyMask() const override { return false; }
    bool isMaskFullyOpaque() const override { return true; }
    void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) override;

    // IHostAdapter
    int currentImageDepth() override;
    Rect currentWholeImageBounds() override { return currentImageBounds(); }
    QString currentImageName() override;
    bool currentImageHasMask() override { return false; }
    VTResult readMaskPixels(const Rect& rect, VTImageBuffer& destination) override;
    VTResult readScaledMaskPixels(SingleChannelImage<uchar>& destination, const IntSize& size) override;
    VTResult readScaledImage(Image<uchar>& destination, const IntSize& size, bool allowPyramid) override;
    VTResult readScaledInputPixels(VTImageBuffer& destination, const IntSize& size) override;
    VTResult readInputPixels(VTImageBuffer& destination) override;
    BufferPtr maskImage() override { return nullptr; }
    VTResult writeOutputPixels(const VTImageBuffer& pixels) override;
    PixelFormat pixelFormat(const BufferPtr& image) override;
    VTResult convertImageColorSpace(std::shared_ptr<Image<uchar>>& image, const PixelFormat& target) override;
    void foregroundColor(int& space, std::uint16_t* components) override;
    void backgroundColor(int& space, std::uint16_t* components) override;
    bool canOutputToNewLayer() override { return false; }
    void colorCorrectForDisplay(Image<uchar>& image, const IntPoint* position, uchar* destination) override;
    bool hasMultipleImages() override { return imageCount() > 1; }
    int imageCount() override { return m_order.size(); }
    int currentImageIndex() override { return m_current; }
    bool setCurrentImage(int imageID, bool prepare) override;
    void setImageSettings(int imageID, const ParameterMap& settings) override;
    ParameterMap imageSettings(int imageID) override;
    QString imageName(int imageID) override;
    bool imageHasAlpha(int) override { return false; }
    int imageTag(int imageID) override;
    bool isBatchCapable() override { return true; }
    QString hostNameAndVersion() override;
    bool hasScriptParameters() override { return false; }
    bool isInSmartLayer() override { return false; }
    bool isPlayingAction() override { return false; }
    void prepareOutputImage(const IntSize& size) override;
    std::shared_ptr<Image<uchar>> loadImageFile(int imageID, const PixelFormat& requestedFormat) override;
    QList<int> imageIDs() override { return m_order; }
    void removeImages(const QList<int>& imageIDs) override;
    void addFiles(const QStringList& paths) override;
    bool isLaminor() override { return false; }
    bool isSessionStarted() override { return true; }

    // The pixels of the current file and the output written for it.
    BufferPtr currentImageBuffer() const { return m_image; }
    BufferPtr outputImageBuffer() const { return m_output; }
    // Why the last setCurrentImage failed; empty after a success.
    QString lastError() const { return m_lastError; }

public slots:
    void onOK() override;
    void onCancel() override;
    void onFinishedRendering(int imageID, int result) override;
    void BuildImagePyramid() override;
    void DestroyImagePyramid() override;

private:
    struct Entry {
        QString path;
        ParameterMap settings;
        bool hasSettings = false;
        int tag = 0;
    };

    QMap<int, Entry> m_images;
    QList<int> m_order;
    int m_nextID = 1;
    int m_current = -1;
    BufferPtr m_image;
    // The current image at 8 bits (a view when the file has 8 bits) and its
    // halvings, built when the image becomes current, for the preview's reads.
    std::shared_ptr<Image<uchar>> m_image8;
    BufferPtr m_image8Pixels;
    ImagePyramid m_pyramid;
    BufferPtr m_output;
    QString m_lastError;
};

} // namespace lustrane
