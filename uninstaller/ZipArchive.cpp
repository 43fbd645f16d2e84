/*
 * Finds the end-of-central-directory record of a ZIP block in memory and takes the entry count
 * from it. openZipArchive searches backwards for the signature, reads the record's fields in
 * sequence through the archive's moving position, and checks that they agree with the block. The
 * handle it returns owns the ZipArchive but not the bytes, and goes back through closeZipArchive.
 */
#include "uninstaller/ZipArchive.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Reads little-endian fields at the archive's position; false when the block
// ends first, and then nothing is read.
bool readBytes(ZipArchive& archive, size_t count, uint32_t& value) {
    // The first comparison keeps the subtraction in the second from wrapping around.
    if (archive.position > archive.length || archive.length - archive.position < count)
        return false;
    value = 0;
    // The lowest byte comes first: 50 4B 05 06 becomes 0x06054B50. The result has 32 bits, so
    // count must not exceed 4.
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(archive.data[archive.position + i]) << (8 * i);
    archive.position += count;
    return true;
}

bool read16(ZipArchive& archive, uint32_t& value) {
    return readBytes(archive, 2, value);
}
bool read32(ZipArchive& archive, uint32_t& value) {
    return readBytes(archive, 4, value);
}

// One search step of 1024 bytes plus 4 of overlap, so that a signature lying across the border of
// two windows is found whole.
constexpr size_t kWindow = 1028;
constexpr size_t kCentralHeaderSize = 46;

} // namespace

long findEndOfCentralDirectory(const unsigned char* data, size_t length) {
    const size_t maxBack = std::min(length, kZipLongestSearch);
    // Starting at 4, the search reaches back 1028 bytes, then 2052, and so on up to maxBack. A
    // block of 4 bytes or fewer never enters the loop.
    size_t back = 4;
    while (back < maxBack) {
        back = std::min(back + 1024, maxBack);
        const size_t readPos = length - back;
        const size_t readSize = std::min(back, kWindow);
        // Runs from the last place where four bytes still fit down to 0, so the hit nearest the
        // end wins. A window of 22 bytes is tried from 18 down to 0.
        for (size_t i = readSize - 4 + 1; i-- > 0;) {
            const unsigned char* p = data + readPos + i;
            if (p[0] == 0x50 && p[1] == 0x4B && p[2] == 0x05 && p[3] == 0x06)
                return static_cast<long>(readPos + i);
        }
    }
    return -1;
}

ZipHandle* openZipArchive(const void* data, size_t length) {
    if (!data)
        return nullptr;
    auto archive = std::make_unique<ZipArchive>();
    archive->data = static_cast<const unsigned char*>(data);
    archive->length = length;
    const long found = findEndOfCentralDirectory(archive->data, length);
    if (found < 0)
        return nullptr;
    archive->recordPosition = static_cast<size_t>(found);
    archive->position = archive->recordPosition;

    uint32_t signature, thisDisk, directoryDisk, entriesHere, entriesTotal, size, offset, comment;
    // Every field must lie inside the block: a record cut off by its end is no record.
    if (!read32(*archive, signature) || !read16(*archive, thisDisk) || !read16(*archive, directoryDisk) ||
        !read16(*archive, entriesHere) || !read16(*archive, entriesTotal) || !read32(*archive, size) ||
        !read32(*archive, offset) || !read16(*archive, comment))
        return nullptr;
    // Added in 64 bits, since two 32-bit fields may overflow their own type.
    const uint64_t directoryEnd = static_cast<uint64_t>(offset) + size;
    if (entriesTotal != entriesHere || thisDisk != 0 || directoryDisk != 0 ||
        archive->recordPosition < directoryEnd)
        return nullptr;
    archive->entryCount = static_cast<int>(entriesHere);
    archive->commentLength = static_cast<int>(comment);
    archive->centralDirectorySize = size;
    archive->centralDirectoryOffset = offset;
    // Counts foreign bytes in front of the archive. With the record at 1100, offset 500 and size
    // 100, the directory should end at 600, so 500 bytes precede it and the first entry header
    // lies at 1000.
    archive->bytesBeforeArchive = archive->recordPosition - static_cast<size_t>(directoryEnd);

    // Position on the first entry; a damaged header does not refuse the archive.
    archive->entryPosition = offset;
    archive->position = archive->bytesBeforeArchive + offset;
    uint32_t header = 0;
    // read32 has already moved past the 4 signature bytes, so 42 of the header's 46 must remain.
    archive->entryValid = read32(*archive, header) && header == 0x02014B50 &&
                          archive->length - archive->position >= kCentralHeaderSize - 4;

    auto handle = std::make_unique<ZipHandle>();
    // The archive is released only after the handle exists; if that allocation throws, the
    // unique_ptr still frees it.
    handle->archive = archive.release();
    return handle.release();
}

int zipEntryCount(const ZipHandle* handle) {
    // A null or foreign handle gives 0, the same answer as an empty archive.
    if (!handle || handle->kind != 1 || !handle->archive)
        return 0;
    return handle->archive->entryCount;
}

void closeZipArchive(ZipHandle* handle) {
    // A handle of another kind is left untouched. The data block stays with the caller in any
    // case.
    if (!handle || handle->kind != 1)
        return;
    delete handle->archive;
    delete handle;
}
