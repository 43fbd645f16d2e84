#pragma once

#include "app/codecs/ImageFileInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace lustrane {

// Where a decoder puts what it reads. begin() gets the header (it may throw
// when the image is too large); then every row in order: row(y) gives room for
// width × samples-per-pixel samples in file order (bytes, or host-order 16-bit
// file values) and commit(y) takes them. A decoder asks for at most
// kRowsBeforeCommit rows before it commits the first of them.
constexpr int kRowsBeforeCommit = 16;

class DecodeSink {
public:
    virtual ~DecodeSink() = default;
    virtual void begin(const ImageFileInfo& info) = 0;
    // Throws when the image would be too large, before anything is allocated.
    virtual void checkSize(const ImageFileInfo& info) { (void)info; }
    virtual std::uint8_t* row(std::int32_t y) = 0;
    virtual void commit(std::int32_t y) = 0;
    // Room for `rows` rows from y on, rowBytes apart, when the destination
    // takes file rows unchanged and holds them that way; null otherwise.
    // Each row still goes through commit(y).
    virtual std::uint8_t* contiguousRows(std::int32_t y, std::int32_t rows, std::size_t rowBytes) {
        (void)y;
        (void)rows;
        (void)rowBytes;
        return nullptr;
    }
    // Whether commit(y) of rows given by contiguousRows may run on several
    // threads at once, each for rows of its own.
    virtual bool takesRowsInParallel() const { return false; }
    // The file decoded, but damaged: what a person should be told.
    virtual void warn(const QString& text) { (void)text; }
    // Asked while a long decode runs: true ends it with a Cancelled error.
    virtual bool stopRequested() { return false; }
};

// Where an encoder takes rows from: width × samples-per-pixel samples of the
// stored format, in file order.
class EncodeSource {
public:
    virtual ~EncodeSource() = default;
    virtual const std::uint8_t* row(std::int32_t y) = 0;
    // The row into dst (bytes bytes); sources that convert may write it there
    // directly.
    virtual void copyRow(std::int32_t y, std::uint8_t* dst, std::size_t bytes) {
        std::memcpy(dst, row(y), bytes);
    }
    // Whether copyRow may run on several threads at once.
    virtual bool givesRowsInParallel() const { return false; }
};

namespace JpegCodec {
// Decodes a JPEG held in memory. Throws ImageIOException naming `name`.
void read(const std::uint8_t* data, std::size_t size, const QString& name, DecodeSink& sink);
// Metadata only (no pixel decoding).
ImageFileInfo readInfo(const std::uint8_t* data, std::size_t size, const QString& name);
// Encodes info.width × info.height pixels of info.storedFormat (8-bit) into the
// file at path. quality is 0..100.
void write(const QString& path, const ImageFileInfo& info, int quality, EncodeSource& source);
} // namespace JpegCodec

namespace TiffCodec {
void read(const std::uint8_t* data, std::size_t size, const QString& name, DecodeSink& sink);
ImageFileInfo readInfo(const std::uint8_t* data, std::size_t size, const QString& name);
// The same from an open file of size bytes, read a strip or a row of tiles at a time as
// the rows are decoded, never whole. fd stays open and at its offset.
void readFile(int fd, std::size_t size, const QString& name, DecodeSink& sink);
ImageFileInfo readFileInfo(int fd, std::size_t size, const QString& name);
void write(const QString& path, const ImageFileInfo& info, EncodeSource& source);

// An open file's rows on request, as readFile gives them: the strip or row of tiles that holds a
// row is decoded when it is first asked for, and only that one is held. fd stays open while the
// reader lives; one thread at a time. Throws ImageIOException.
class RowReader {
public:
    RowReader(int fd, std::size_t size, const QString& name);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;
    const ImageFileInfo& info() const;
    // Whether row y is the band held now, so that row(y) decodes nothing.
    bool holds(std::int32_t y) const;
    // Row y, valid until the next call.
    const std::uint8_t* row(std::int32_t y);

private:
    struct State;
    std::unique_ptr<State> m;
};
} // namespace TiffCodec

} // namespace lustrane
