#pragma once

#include "app/codecs/ImageIO.h"
#include "render/IImageIO.h"

namespace lustrane {

// The render loop's view of image files, answered by ImageIO; its
// ImageIOException reaches the loop as ImageFileError.
class AppImageIO : public IImageIO {
public:
    void readImage(const QString& path) override;
    std::shared_ptr<VTImageBuffer> currentImage() const override { return m_io.currentImageBuffer(); }
    void setStopRequest(std::function<bool()> stop) override { m_io.setStopRequest(std::move(stop)); }
    void releaseImage() override { m_io.releaseImage(); }
    std::shared_ptr<IImageIO> another() const override { return std::make_shared<AppImageIO>(); }
    void writeImage(const QString& originalPath, const QString& outputPath, const ParameterMap& parameters,
                    const std::shared_ptr<VTImageBuffer>& image, float quality) override;
    bool flowsRows() const override { return true; }
    void readRows(const QString& path, const RowFlow& flow) override;
    void writeRows(const QString& originalPath, const QString& outputPath, const ParameterMap& parameters,
                   const std::shared_ptr<VTImageBuffer>& image, float quality, const RowFlow& flow) override;

    // Makes the render loop use it.
    static void install();

private:
    ImageIO m_io;
};

} // namespace lustrane
