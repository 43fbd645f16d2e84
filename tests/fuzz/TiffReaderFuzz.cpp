#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <unistd.h>

namespace {
// The file through which each input is also read as a batch reads it, a strip at a time.
char g_path[] = "/tmp/lustrane-fuzz-XXXXXX.tif";
int g_file = -1;
} // namespace

// Every input either decodes or gives ImageIOException, read from memory or
// from a file; nothing else may come out, and nothing may allocate what a
// forged header claims.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lustrane::ImageIO::setMaxImageBytes(std::int64_t(64) << 20);
    g_file = mkstemps(g_path, 4);
    if (g_file >= 0)
        std::atexit([] { unlink(g_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lustrane::ImageIO io;
    try {
        io.readImageData(data, size, QStringLiteral("fuzz.tif"));
    } catch (const lustrane::ImageIOException&) {
    }
    if (g_file < 0 || ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != ssize_t(size))
        return 0;
    lustrane::ImageIO fromFile;
    try {
        fromFile.readImage(QString::fromLatin1(g_path));
    } catch (const lustrane::ImageIOException&) {
    }
    return 0;
}
