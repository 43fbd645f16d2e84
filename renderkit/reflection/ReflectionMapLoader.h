#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"
#include "renderkit/reflection/ReflectionMapValue.h"

#include <QIODevice>
#include <QString>

#include <memory>

namespace lustrane {

// The result of reading an image file: 0 with the image, or -1 / -108 with a message
// that names the file.
struct ReadImage8Result {
    VTResult code = kResultFailed;
    std::shared_ptr<Image<uchar>> image;
    QString message;
};

// Maps larger than this many pixels are refused before they are decoded.
constexpr qint64 kMaxReflectionMapPixels = 25LL * 1000 * 1000;

// Reads an image file with Qt's image reader into a new 8-bit gray or RGB image (with
// straight alpha last when the file has alpha), bounds (0, 0, width, height).
// Only a regular file is opened, so a FIFO or device named as a map never blocks.
ReadImage8Result readImage8File(const QString& fileName);
// The same from bytes already open; fileName only names them in messages.
ReadImage8Result readImage8(QIODevice& device, const QString& fileName);

// The file a map name stands for, always inside folder + "/ReflectionMaps": only the
// name's last path component is used (separators '/' and '\\'), so absolute paths and
// ".." cannot leave the folder. Empty when no usable name remains or folder is empty.
QString reflectionMapFilePath(const QString& folder, const QString& fileName);

// The map of value in target's colour mode, extended by mirroring when extend is set.
// Never fails: a map that cannot be found, read or converted becomes a 100 × 100 map
// of zeros (before the extension), so the render goes on; the reason goes to *error.
std::shared_ptr<Image<uchar>> loadReflectionMapImage(const ReflectionMapValue& value, const PixelFormat& target,
                                                     bool extend, const AbortTester& abortTester,
                                                     ProgressUpdateSink* sink, QString* error = nullptr);

// The map grown on every side by mirroring at its edges to (2d - w) × (2d - h) pixels
// around its place, d = ceil(diagonal). Rows report 0.2 .. 1.0 to sink.
std::shared_ptr<Image<uchar>> extendReflectionMap(const Image<uchar>& map, const AbortTester& abortTester,
                                                  ProgressUpdateSink* sink);

} // namespace lustrane
