#include "uninstaller/ZipArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

struct EndRecord {
    uint32_t thisDisk = 0, directoryDisk = 0;
    int entriesHere = -1, entriesTotal = -1; // -1: the real count
    int64_t directorySize = -1, directoryOffset = -1;
};

// Stored (uncompressed) entries with local and central headers, then the end
// record and its comment.
Bytes archive(const std::vector<std::string>& names, const std::string& comment = "", EndRecord end = {},
              size_t prefix = 0) {
    Bytes b(prefix, 'P');
    std::vector<uint32_t> offsets;
    for (const std::string& name : names) {
        offsets.push_back(static_cast<uint32_t>(b.size() - prefix));
        put32(b, 0x04034B50);
        for (int i = 0; i < 11; ++i)
            put16(b, 0); // version, flags, method, time, date, crc, sizes (two halves each)
        b[b.size() - 4] = static_cast<unsigned char>(name.size());
        b.pop_back();
        b.pop_back();
        put16(b, 0); // extra length
        b.insert(b.end(), name.begin(), name.end());
    }
    const uint32_t directoryStart = static_cast<uint32_t>(b.size() - prefix);
    for (size_t i = 0; i < names.size(); ++i) {
        put32(b, 0x02014B50);
        for (int k = 0; k < 6; ++k)
            put16(b, 0); // versions, flags, method, time, date
        put32(b, 0);     // crc
        put32(b, 0);     // compressed size
        put32(b, 0);     // size
        put16(b, static_cast<uint32_t>(names[i].size()));
        for (int k = 0; k < 4; ++k)
            put16(b, 0); // extra, comment, disk, internal attributes
        put32(b, 0);     // external attributes
        put32(b, offsets[i]);
        b.insert(b.end(), names[i].begin(), names[i].end());
    }
    const uint32_t directorySize = static_cast<uint32_t>(b.size() - prefix - directoryStart);
    const uint32_t count = static_cast<uint32_t>(names.size());
    put32(b, 0x06054B50);
    put16(b, end.thisDisk);
    put16(b, end.directoryDisk);
    put16(b, end.entriesHere < 0 ? count : static_cast<uint32_t>(end.entriesHere));
    put16(b, end.entriesTotal < 0 ? count : static_cast<uint32_t>(end.entriesTotal));
    put32(b, end.directorySize < 0 ? directorySize : static_cast<uint32_t>(end.directorySize));
    put32(b, end.directoryOffset < 0 ? directoryStart : static_cast<uint32_t>(end.directoryOffset));
    put16(b, static_cast<uint32_t>(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return b;
}

struct Opened {
    bool opened;
    int count;
    size_t bytesBefore;
    bool entryValid;
};

Opened open(const Bytes& b) {
    ZipHandle* handle = openZipArchive(b.data(), b.size());
    Opened result{handle != nullptr, zipEntryCount(handle), 0, false};
    if (handle) {
        result.bytesBefore = handle->archive->bytesBeforeArchive;
        result.entryValid = handle->archive->entryValid;
    }
    closeZipArchive(handle);
    return result;
}

} // namespace

TEST(ZipArchive, OpensByTheEndRecordAndCountsEntries) {
    const std::vector<std::string> three = {"a.txt", "dir/b.bin", "../c"};
    // A fake record inside the comment of an otherwise empty archive.
    Bytes inner;
    put32(inner, 0x06054B50);
    put16(inner, 0);
    put16(inner, 0);
    put16(inner, 9);
    put16(inner, 9);
    put32(inner, 0);
    put32(inner, 0);
    put16(inner, 0);
    const std::string innerComment(inner.begin(), inner.end());

    Bytes cut = archive(three);
    cut.resize(cut.size() - 10); // the end record runs past the block

    Bytes damaged = archive(three);
    damaged[damaged.size() - 22 - 3 * 46 - (5 + 9 + 4)] = 'X'; // first central header's signature

    Bytes far = archive({"a"}, std::string(65535, 'c'));
    far.insert(far.end(), 1, 'x'); // now the record starts 65558 bytes before the end

    struct Case {
        const char* name;
        Bytes bytes;
        bool opens;
        int count;
        size_t bytesBefore;
        bool entryValid = true;
    } cases[] = {
        {"three entries", archive(three), true, 3, 0},
        {"comment of 2000 bytes", archive(three, std::string(2000, 'c')), true, 3, 0},
        {"comment of 65513 bytes", archive(three, std::string(65513, 'c')), true, 3, 0},
        {"comment of 65514 bytes", archive(three, std::string(65514, 'c')), true, 3, 0},
        {"comment of 65535 bytes", archive(three, std::string(65535, 'c')), true, 3, 0},
        {"record further back than any comment", far, false, 0, 0},
        {"empty archive", archive({}), true, 0, 0, false},
        {"bytes in front", archive(three, "", {}, 777), true, 3, 777},
        // Its empty directory would end at 0, so the 22 bytes of the outer record
        // count as bytes in front of the archive.
        {"a record in the comment is nearer the end", archive({}, innerComment), true, 9, 22, false},
        {"entry counts differ", archive(three, "", {0, 0, 3, 4}), false, 0, 0},
        {"this disk is 1", archive(three, "", {1, 0}), false, 0, 0},
        {"directory disk is 1", archive(three, "", {0, 1}), false, 0, 0},
        {"directory ends behind the record", archive(three, "", {0, 0, -1, -1, 100000}), false, 0, 0},
        {"offset and size overflow", archive(three, "", {0, 0, -1, -1, 0xFFFFFFFF, 0xFFFFFFFF}), false, 0, 0},
        {"the signature alone", Bytes{0x50, 0x4B, 0x05, 0x06}, false, 0, 0},
        {"a record cut by the end of the block", cut, false, 0, 0},
        {"empty block", Bytes{}, false, 0, 0},
        {"a damaged first entry still opens", damaged, true, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened result = open(c.bytes);
        EXPECT_EQ(result.opened, c.opens);
        EXPECT_EQ(result.count, c.count);
        if (c.opens) {
            EXPECT_EQ(result.bytesBefore, c.bytesBefore);
            EXPECT_EQ(result.entryValid, c.entryValid);
        }
    }
}

TEST(ZipArchive, HandlesOfAnotherKindAndNullAreLeftAlone) {
    EXPECT_EQ(zipEntryCount(nullptr), 0);
    closeZipArchive(nullptr);
    EXPECT_EQ(openZipArchive(nullptr, 10), nullptr);
    ZipArchive archive;
    archive.entryCount = 5;
    ZipHandle other{2, &archive};
    EXPECT_EQ(zipEntryCount(&other), 0);
    closeZipArchive(&other); // refused: it is not ours to free
    EXPECT_EQ(archive.entryCount, 5);
}

TEST(ZipArchive, SignatureSearchFindsTheRecordAcrossWindowEdges) {
    // Every position of a bare signature near the end of a block of zeros.
    for (size_t length : {5u, 1028u, 1029u, 2052u, 4096u}) {
        for (size_t at = 0; at + 4 <= length; ++at) {
            Bytes b(length, 0);
            b[at] = 0x50;
            b[at + 1] = 0x4B;
            b[at + 2] = 0x05;
            b[at + 3] = 0x06;
            const long found = findEndOfCentralDirectory(b.data(), b.size());
            // The last four bytes are never a start: the window scan begins 4 before the end.
            if (at + 4 == length)
                EXPECT_TRUE(found == -1 || found == static_cast<long>(at)) << length << " " << at;
            else
                EXPECT_EQ(found, static_cast<long>(at)) << length << " " << at;
        }
    }
}
