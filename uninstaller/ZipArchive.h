#pragma once

#include <cstddef>
#include <cstdint>

// Counts the entries of a ZIP archive held in memory by its end-of-central-
// directory record. It reads no entry's data and extracts nothing.

struct ZipArchive {
    const unsigned char* data = nullptr; // not owned; must outlive the archive
    size_t length = 0;
    size_t position = 0;
    size_t recordPosition = 0;
    int entryCount = 0;
    int commentLength = 0;
    uint32_t centralDirectorySize = 0;
    uint32_t centralDirectoryOffset = 0;
    size_t bytesBeforeArchive = 0;
    size_t entryPosition = 0;
    bool entryValid = false;
};

struct ZipHandle {
    int kind = 1; // 1: a reader handle
    ZipArchive* archive = nullptr;
};

// The end record may lie behind up to 65535 bytes of comment.
constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZipLongestSearch = 65535 + kZipEndRecordSize;

// Position of the end-of-central-directory signature nearest to the end, or
// -1 when none lies within the last 65557 bytes.
long findEndOfCentralDirectory(const unsigned char* data, size_t length);

// Null when the block is not a ZIP archive we can read: no end record, a
// record cut off by the end of the block, a split archive, or a central
// directory that would end behind the record.
ZipHandle* openZipArchive(const void* data, size_t length);
int zipEntryCount(const ZipHandle* handle);
void closeZipArchive(ZipHandle* handle);
