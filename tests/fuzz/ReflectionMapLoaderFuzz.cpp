#include "renderkit/reflection/ReflectionMapLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

using namespace lustrane;

// A reflection map as a user's folder may hold it: any bytes give a map or a
// failure that names the file, never a crash or an image of the wrong layout.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Maps are JPEGs. Other formats the image readers know by their content are their
    // libraries' business: a PNG chunk's declared length alone makes libpng ask for a gigabyte.
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // Headers that declare a large picture are real pictures' business, not the fuzzer's: they
    // would only spend its memory budget on decoding.
    {
        QImageReader peek(&device);
        const QSize declared = peek.size();
        if (declared.isValid() && qint64(declared.width()) * declared.height() > 1000 * 1000)
            return 0;
        device.seek(0);
    }
    const ReadImage8Result r = readImage8(device, QStringLiteral("fuzz.jpg"));
    if (r.code == kResultDone) {
        if (!r.image || r.image->bounds().width() <= 0 || r.image->bounds().height() <= 0)
            __builtin_trap();
        const int channels = r.image->format.totalChannels;
        if (channels < 1 || channels > 4)
            __builtin_trap();
    } else if (!r.message.contains(QStringLiteral("fuzz.jpg"))) {
        __builtin_trap();
    }
    return 0;
}
