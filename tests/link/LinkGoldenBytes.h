#pragma once

// Worked bytes of the link's wire formats, in one table for both programs'
// codecs: the application's tests here, and the plug-in's, which reads the
// same entries without Qt.

#include <cstdint>
#include <vector>

namespace linktest {

using Bytes = std::vector<std::uint8_t>;

// One parameter-block entry: key, type (0 text, 1 double, 2 integer,
// 3 boolean), its value, and the bytes it encodes to.
struct GoldenEntry {
    const char* what;
    std::int32_t key;
    std::uint8_t type;
    const char* text;
    double number; // the double, or the integer or boolean as a number
    Bytes bytes;
};

inline const std::vector<GoldenEntry>& goldenEntries() {
    static const std::vector<GoldenEntry> entries = {
        {"text", 0x53456E61, 0, "abc", 0, {0x61, 0x6E, 0x45, 0x53, 0x04, 0, 0, 0, 0, 0x61, 0x62, 0x63, 0x00}},
        {"integer", 0x4E4C6E6C, 2, nullptr, 1, {0x6C, 0x6E, 0x4C, 0x4E, 0x04, 0, 0, 0, 2, 0x01, 0, 0, 0}},
        {"boolean", 0x4E4C6E6C, 3, nullptr, 1, {0x6C, 0x6E, 0x4C, 0x4E, 0x04, 0, 0, 0, 3, 0x01, 0, 0, 0}},
        {"empty text", 0x53456E61, 0, "", 0, {0x61, 0x6E, 0x45, 0x53, 0x01, 0, 0, 0, 0, 0x00}},
        {"double",
         0x46557273,
         1,
         nullptr,
         1.5,
         {0x73, 0x72, 0x55, 0x46, 0x08, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
    };
    return entries;
}

// Records: the first bytes of each as built by the test that names it.
struct GoldenRecord {
    const char* what;
    Bytes head;
};

inline const std::vector<GoldenRecord>& goldenRecords() {
    static const std::vector<GoldenRecord> records = {
        // msgReadScaledInputPixels: tile {10, 20, 110, 220} in wire order, scale 1, reopen 1.
        {"read input", {16, 0, 0, 0, 10, 0, 0, 0, 110, 0, 0, 0, 20, 0, 0, 0, 220, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // msgFinishedRendering: image 1, result -108.
        {"finished", {24, 0, 0, 0, 1, 0, 0, 0, 0x94, 0xff, 0xff, 0xff}},
        // msgSetExitDeadline 600.
        {"deadline", {27, 0, 0, 0, 0x58, 0x02, 0, 0}},
    };
    return records;
}

} // namespace linktest
