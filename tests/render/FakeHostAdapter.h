/*
 * Stands in for a host application so that rendering code can run in a test without one. A test
 * fills the public members before a render; the overrides answer from them, hand pixel work to the
 * three callbacks, or return fixed values. The maps keyed by image ID act as the host's document
 * list, with names deciding which images exist.
 */
#pragma once

#include "render/IHostAdapter.h"

#include <functional>
#include <map>

namespace lustrane::test {

// A host adapter over plain members; every pixel call can be replaced.
class FakeHostAdapter : public IHostAdapter {
public:
    // The final-render tests use 1 for 8-bit samples and 4 for a 32-bit image.
    int depth = 1;
    Rect imageBounds;
    Rect wholeBounds;
    Rect maskRect;
    bool hasMask = false;
    bool transparencyMask = false;
    bool laminor = false;
    PixelFormat format = PixelFormat::rgb();
    // The keys are the image IDs. Because std::map keeps them sorted, the count, the ID list and
    // the current index come out in a fixed order. Entries in settings and tags do not create an
    // image.
    std::map<int, QString> names;
    std::map<int, ParameterMap> settings;
    std::map<int, int> tags;

    // An empty callback is allowed but its result differs: both reads then return kResultFailed,
    // while a write returns kResultDone. A test that needs input or mask pixels from the host must
    // therefore set the matching read.
    std::function<VTResult(const Rect&, VTImageBuffer&)> onReadMask;
    std::function<VTResult(VTImageBuffer&, const IntSize&)> onReadInput;
    std::function<VTResult(const VTImageBuffer&)> onWriteOutput;

    int currentImageDepth() override { return depth; }
    Rect currentWholeImageBounds() override { return wholeBounds; }
    QString currentImageName() override { return QString(); }
    Rect currentImageBounds() const override { return imageBounds; }
    Rect currentMaskRect() const override { return maskRect; }
    PixelFormat currentPixelFormat() const override { return format; }
    bool currentImageHasSelection() const override { return false; }
    bool hasTransparencyMask() const override { return transparencyMask; }
    bool isMaskFullyOpaque() const override { return true; }
    // Copies four values unchanged and ignores both colour space arguments, so each pointer needs
    // room for four entries.
    void convertColor(int, const std::uint16_t* from, int, std::uint16_t* to) override {
        for (int i = 0; i < 4; ++i)
            to[i] = from[i];
    }
    bool currentImageHasMask() override { return hasMask; }
    VTResult readMaskPixels(const Rect& rect, VTImageBuffer& destination) override {
        return onReadMask ? onReadMask(rect, destination) : kResultFailed;
    }
    // Reports success without touching the destination, so the caller keeps whatever the image
    // held before.
    VTResult readScaledMaskPixels(SingleChannelImage<uchar>&, const IntSize&) override { return kResultDone; }
    VTResult readScaledImage(Image<uchar>&, const IntSize&, bool) override { return kResultDone; }
    VTResult readScaledInputPixels(VTImageBuffer& destination, const IntSize& size) override {
        return onReadInput ? onReadInput(destination, size) : kResultFailed;
    }
    VTResult readInputPixels(VTImageBuffer&) override { return kResultFailed; }
    BufferPtr maskImage() override { return nullptr; }
    VTResult writeOutputPixels(const VTImageBuffer& pixels) override {
        return onWriteOutput ? onWriteOutput(pixels) : kResultDone;
    }
    // A null image answers with the format member. Otherwise the answer is three-channel RGB with
    // alpha exactly when the buffer has 4 channels, whatever format says.
    PixelFormat pixelFormat(const BufferPtr& image) override {
        if (!image)
            return format;
        return PixelFormat::make(PixelFormat::kModeRGB, 3, image->channels == 4);
    }
    VTResult convertImageColorSpace(std::shared_ptr<Image<uchar>>&, const PixelFormat&) override {
        return kResultDone;
    }
    // Writes three entries and leaves a fourth as it was. The grey of 170 differs from the
    // background's 85, so a test can tell the two colours apart.
    void foregroundColor(int& space, std::uint16_t* c) override {
        space = 0;
        c[0] = c[1] = c[2] = 170;
    }
    void backgroundColor(int& space, std::uint16_t* c) override {
        space = 0;
        c[0] = c[1] = c[2] = 85;
    }
    bool canOutputToNewLayer() override { return false; }
    void colorCorrectForDisplay(Image<uchar>&, const IntPoint*, uchar*) override {}
    bool hasMultipleImages() override { return names.size() > 1; }
    int imageCount() override { return static_cast<int>(names.size()); }
    // Gives the smallest ID, not a position: with names for 4 and 9 the answer is 4. Without
    // images it is -1. setCurrentImage() reports success but does not change this.
    int currentImageIndex() override { return names.empty() ? -1 : names.begin()->first; }
    bool setCurrentImage(int, bool) override { return true; }
    void setImageSettings(int id, const ParameterMap& map) override { settings[id] = map; }
    // An unknown ID yields a new map and is not added to settings, so asking leaves the fake
    // unchanged.
    ParameterMap imageSettings(int id) override {
        const auto it = settings.find(id);
        return it == settings.end() ? newParameterMap() : it->second;
    }
    QString imageName(int id) override {
        const auto it = names.find(id);
        return it == names.end() ? QString() : it->second;
    }
    bool imageHasAlpha(int) override { return false; }
    // A missing tag reads as 0, the same as a tag stored as 0.
    int imageTag(int id) override {
        const auto it = tags.find(id);
        return it == tags.end() ? 0 : it->second;
    }
    bool isBatchCapable() override { return true; }
    QString hostNameAndVersion() override { return QString(); }
    bool hasScriptParameters() override { return false; }
    bool isInSmartLayer() override { return false; }
    bool isPlayingAction() override { return false; }
    void prepareOutputImage(const IntSize&) override {}
    std::shared_ptr<Image<uchar>> loadImageFile(int, const PixelFormat&) override { return nullptr; }
    QList<int> imageIDs() override {
        QList<int> ids;
        for (const auto& entry : names)
            ids.append(entry.first);
        return ids;
    }
    void removeImages(const QList<int>&) override {}
    void addFiles(const QStringList&) override {}
    bool isLaminor() override { return laminor; }
    bool isSessionStarted() override { return true; }

    void onOK() override {}
    void onCancel() override {}
    void onFinishedRendering(int, int) override {}
    void BuildImagePyramid() override {}
    void DestroyImagePyramid() override {}
};

} // namespace lustrane::test
