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
    // Hooks of a read that hands its rows on as they decode, or of a write that takes them as
    // they are made (readRows, writeRows), each called on the thread that reads or writes.
    struct RowFlow {
        // Read: room for the picture is made; its rows are not there yet.
        std::function<void(const std::shared_ptr<VTImageBuffer>&)> begun;
        // Read: before row y decodes, waits until it may; false ends the read as cancelled.
        std::function<bool(int y)> mayDecode;
        // Read: rows [0, rows) are there.
        std::function<void(int rows)> decoded;
        // Write: waits until rows [0, rows) are final; false ends the write as cancelled.
        std::function<bool(int rows)> ready;
        // Write: rows [0, rows) were taken and are not read again.
        std::function<void(int rows)> taken;
        // Write: asked once the file is whole; false drops it instead of putting it in place.
        std::function<bool()> keep;
    };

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

    // Whether readRows and writeRows work; when not, they throw ImageFileError. Both may run at
    // once on one object, each on a thread of its own.
    virtual bool flowsRows() const { return false; }
    // readImage whose rows come through flow as they decode; currentImage is not changed.
    virtual void readRows(const QString& path, const RowFlow& flow);
    // writeImage that takes the rows of image through flow as they are made.
    virtual void writeRows(const QString& originalPath, const QString& outputPath,
                           const ParameterMap& parameters, const std::shared_ptr<VTImageBuffer>& image,
                           float quality, const RowFlow& flow);
};

using ImageIOFactory = std::function<std::shared_ptr<IImageIO>()>;

// The application installs the factory of its image files; until then
// makeImageIO gives an empty pointer.
void setImageIOFactory(ImageIOFactory factory);
std::shared_ptr<IImageIO> makeImageIO();

} // namespace lustrane
