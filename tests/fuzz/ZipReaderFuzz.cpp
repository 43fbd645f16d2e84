// Opens the input as a ZIP archive held in memory and counts its entries. The
// bytes are copied into a block of exactly their size, so that AddressSanitizer
// sees any read past its end.
#include "uninstaller/ZipArchive.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    ZipHandle* handle = openZipArchive(block.get(), size);
    const int count = zipEntryCount(handle);
    if (count < 0 || count > 65535 || (handle && handle->archive->bytesBeforeArchive > size))
        std::abort();
    closeZipArchive(handle);
    return 0;
}
