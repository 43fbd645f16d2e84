/*
 * Puts ImageIO behind the render loop's IImageIO interface, translating row callbacks on the way
 * in and codec exceptions on the way out. Whole-image reads and both kinds of write go through the
 * member m_io, which also answers currentImage() and takes the stop request. readRows() uses a
 * codec object of its own instead, so m_io's current image stays as it was.
 */
#include "app/AppImageIO.h"

#include "app/codecs/ImageIOException.h"
#include "render/ImageFileError.h"

namespace lustrane {

namespace {
// Cancelled becomes kCancelled, so that a stop can be told from a failure; other kinds keep their
// number.
ImageFileError fileError(const ImageIOException& e) {
    return ImageFileError(e.message(), e.kind() == ImageIOException::Kind::Cancelled
                                           ? ImageFileError::kCancelled
                                           : int(e.kind()));
}

// The wrappers hold flow by reference, so it must outlive the result; in both callers it does,
// until the codec call has returned. An unset callback stays unset, since a wrapper around it
// would look set to the codec.
ImageIO::RowFlow codecFlow(const IImageIO::RowFlow& flow) {
    ImageIO::RowFlow f;
    f.begun = flow.begun;
    if (flow.mayDecode)
        f.mayDecode = [&flow](std::int32_t y) { return flow.mayDecode(int(y)); };
    if (flow.decoded)
        f.decoded = [&flow](std::int32_t rows) { flow.decoded(int(rows)); };
    if (flow.ready)
        f.ready = [&flow](std::int32_t rows) { return flow.ready(int(rows)); };
    if (flow.taken)
        f.taken = [&flow](std::int32_t rows) { flow.taken(int(rows)); };
    f.keep = flow.keep;
    return f;
}
} // namespace

void AppImageIO::readImage(const QString& path) {
    try {
        m_io.readImage(path);
    } catch (const ImageIOException& e) {
        throw fileError(e);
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

void AppImageIO::readRows(const QString& path, const RowFlow& flow) {
    const ImageIO::RowFlow f = codecFlow(flow);
    ImageIO io;
    try {
        io.readImage(path, ImageIO::Layout::Working, &f);
    } catch (const ImageIOException& e) {
        throw fileError(e);
    }
}

void AppImageIO::writeRows(const QString& originalPath, const QString& outputPath, const ParameterMap&,
                           const std::shared_ptr<VTImageBuffer>& image, float quality, const RowFlow& flow) {
    const ImageIO::RowFlow f = codecFlow(flow);
    try {
        m_io.writeImage(originalPath, outputPath, image, quality, &f);
    } catch (const ImageIOException& e) {
        throw fileError(e);
    }
}

void AppImageIO::install() {
    // Makes a new object at each request, so two users do not share a current image or a stop
    // request.
    setImageIOFactory([] { return std::make_shared<AppImageIO>(); });
}

} // namespace lustrane
