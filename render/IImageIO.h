#pragma once

#include "filter/ParameterMap.h"
#include "image/VTImageBuffer.h"

#include <QString>

#include <functional>
#include <memory>

namespace lustrane {

// Reading and writing image files, as the render-to-disk delegate needs it.
// The application's JPEG and TIFF implementation derives from it.
class IImageIO {
public:
    virtual ~IImageIO() = default;

    // Reads path (format chosen by its suffix) into the current image. Throws
    // ImageFileError on a read or format error, std::bad_alloc without memory.
    virtual void readImage(const QString& path) = 0;
    // The image the last readImage produced; empty before.
    virtual std::shared_ptr<VTImageBuffer> currentImage() const = 0;
    // Asked while a read runs; true ends it with an ImageFileError of kind
    // ImageFileError::kCancelled. Readers that cannot stop may ignore it.
    virtual void setStopRequest(std::function<bool()> stop) { (void)stop; }
    // Lets go of the current image, so that its memory is free before the next read.
    virtual void releaseImage() {}
    // A reader and writer of the same kind that shares no state with this one, for work on
    // another thread; empty when there is none.
    virtual std::shared_ptr<IImageIO> another() const { return nullptr; }
    // Writes image in the format of outputPath's suffix with JPEG quality 0 … 1,
    // through a temporary file that then replaces outputPath. Throws ImageFileError.
    virtual void writeImage(const QString& originalPath, const QString& outputPath,
                            const ParameterMap& parameters, const std::shared_ptr<VTImageBuffer>& image,
                            float quality) = 0;
};

using ImageIOFactory = std::function<std::shared_ptr<IImageIO>()>;

// The application installs the factory of its image files; until then
// makeImageIO gives an empty pointer.
void setImageIOFactory(ImageIOFactory factory);
std::shared_ptr<IImageIO> makeImageIO();

} // namespace lustrane
