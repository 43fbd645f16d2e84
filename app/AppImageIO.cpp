#include "app/AppImageIO.h"

#include "app/codecs/ImageIOException.h"
#include "render/ImageFileError.h"

namespace lustrane {

void AppImageIO::readImage(const QString& path) {
    try {
        m_io.readImage(path);
    } catch (const ImageIOException& e) {
        throw ImageFileError(e.message(), e.kind() == ImageIOException::Kind::Cancelled
                                              ? ImageFileError::kCancelled
                                              : int(e.kind()));
    }
}

void AppImageIO::writeImage(const QString& originalPath, const QString& outputPath, const ParameterMap&,
                            const std::shared_ptr<VTImageBuffer>& image, float quality) {
    try {
        m_io.writeImage(originalPath, outputPath, image, quality);
    } catch (const ImageIOException& e) {
        throw ImageFileError(e.message(), int(e.kind()));
    }
}

void AppImageIO::install() {
    setImageIOFactory([] { return std::make_shared<AppImageIO>(); });
}

} // namespace lustrane
