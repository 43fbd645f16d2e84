#pragma once

#include "image/PixelFormat.h"

#include <QByteArray>
#include <QString>

namespace lustrane {

// What an image file holds besides its pixels, as read from it or as it is to
// be written.
struct ImageFileInfo {
    enum class FileType { Jpeg, Tiff };
    enum class Compression { None, Lzw, Deflate, Other };

    FileType fileType = FileType::Tiff;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The colour model and alpha as stored in the file (RGB, CMYK or grey).
    PixelFormat storedFormat = PixelFormat::rgb();
    std::int32_t bitsPerSample = 8;
    Compression compression = Compression::None;

    QByteArray iccProfile;
    // EXIF orientation, 1 (upright) to 8.
    std::int32_t orientation = 1;
    // Pixels per inch; 0 when the file does not say.
    double xResolution = 0.0;
    double yResolution = 0.0;
    QString creatorTool;
    // The file's XMP packet as read, carried into a written copy.
    QByteArray xmpPacket;
};

} // namespace lustrane
