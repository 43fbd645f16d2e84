#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"

#include <cstddef>
#include <cstdint>
#include <new>

// Every input either decodes or gives ImageIOException; nothing else may come
// out, and nothing may allocate what a forged header claims.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lustrane::ImageIO::setMaxImageBytes(std::int64_t(64) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lustrane::ImageIO io;
    try {
        io.readImageData(data, size, QStringLiteral("fuzz.jpg"));
    } catch (const lustrane::ImageIOException&) {
    }
    return 0;
}
