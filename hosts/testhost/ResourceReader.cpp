/*
 * Pulls a named section out of an ELF file and decodes the resource records packed in it. The
 * bytes go from readElfSection to splitResources, which cuts them into records by type; readPipl
 * and readAeteParameters then each decode one record. Both decoders walk their bytes with a
 * Cursor, so their reads must keep the record's field order, even for values they drop. Bad input
 * gives an empty or shortened result in the first two functions, while a Cursor throws
 * std::runtime_error.
 */
#include "hosts/testhost/ResourceReader.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testhost {

namespace {

// Holds a reference, so the vector must outlive the cursor. Fields are copied with memcpy because
// they may lie at unaligned offsets.
struct Cursor {
    const std::vector<std::uint8_t>& b;
    std::size_t at = 0;
    void need(std::size_t n) const {
        if (at + n > b.size())
            throw std::runtime_error("resource runs past its end");
    }
    std::int32_t i32() {
        need(4);
        std::int32_t v;
        std::memcpy(&v, b.data() + at, 4);
        at += 4;
        return v;
    }
    std::int16_t i16() {
        need(2);
        std::int16_t v;
        std::memcpy(&v, b.data() + at, 2);
        at += 2;
        return v;
    }
    std::string osType() {
        // The first character is the integer's high byte: on a little-endian machine the stored
        // bytes "eman" load as 0x6E616D65 and give "name".
        const auto v = std::uint32_t(i32());
        return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    std::string pascal() {
        need(1);
        const std::size_t n = b[at++];
        need(n);
        std::string s(reinterpret_cast<const char*>(b.data() + at), n);
        at += n;
        return s;
    }
};

} // namespace

std::vector<std::uint8_t> readElfSection(const std::string& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return {};
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        // A header past the end of the file stays all zero.
        if (at + sizeof s <= bytes.size())
            std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    // Section names are offsets into the string table at this index, so without it nothing can be
    // matched.
    if (header.e_shstrndx >= header.e_shnum)
        return {};
    const Elf64_Shdr names = section(header.e_shstrndx);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        const std::size_t at = names.sh_offset + s.sh_name;
        if (at >= bytes.size())
            continue;
        const char* n = reinterpret_cast<const char*>(bytes.data() + at);
        // strnlen stops at the end of the file when a name has no terminator.
        if (std::string(n, strnlen(n, bytes.size() - at)) == name && s.sh_offset + s.sh_size <= bytes.size())
            return std::vector<std::uint8_t>(bytes.begin() + long(s.sh_offset),
                                             bytes.begin() + long(s.sh_offset + s.sh_size));
    }
    return {};
}

std::map<std::string, std::vector<std::uint8_t>> splitResources(const std::vector<std::uint8_t>& section) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    std::size_t at = 0;
    // A record is 12 bytes of header, then its data with no padding: 5 data bytes put the next
    // record 17 further on.
    while (at + 12 <= section.size()) {
        const std::string type(reinterpret_cast<const char*>(section.data() + at), 4);
        std::int32_t size;
        std::memcpy(&size, section.data() + at + 8, 4);
        at += 12;
        // A bad size hides where the next record starts, so the walk ends and keeps the earlier
        // ones.
        if (size < 0 || at + std::size_t(size) > section.size())
            break;
        out[type] = std::vector<std::uint8_t>(section.begin() + long(at), section.begin() + long(at) + size);
        at += std::size_t(size);
    }
    return out;
}

PiplSummary readPipl(const std::vector<std::uint8_t>& pipl) {
    PiplSummary out;
    Cursor c{pipl};
    c.i16();
    c.i32();
    out.propertyCount = c.i32();
    for (std::int32_t i = 0; i < out.propertyCount; ++i) {
        c.osType();
        const std::string key = c.osType();
        c.i32();
        const std::int32_t length = c.i32();
        c.need(std::size_t(length));
        const std::size_t start = c.at;
        if (key == "8664")
            out.entryName = reinterpret_cast<const char*>(pipl.data() + start);
        if (key == "name") {
            // A second cursor leaves c alone; c moves by the stated length, which also skips
            // unknown keys and padding.
            Cursor p{pipl, start};
            out.name = p.pascal();
        }
        c.at = start + std::size_t(length);
    }
    return out;
}

// Expects exactly one suite with one event, since those counts are read but not looped over.
std::vector<AeteParameter> readAeteParameters(const std::vector<std::uint8_t>& aete) {
    Cursor c{aete};
    c.i16();
    c.i16(); // version 1, 0
    c.i16();
    c.i16();
    c.i16(); // one suite
    c.pascal();
    c.pascal();
    c.osType();
    c.i16();
    c.i16();
    c.i16(); // one event
    c.pascal();
    c.pascal();
    c.osType();
    c.osType();
    c.osType();
    c.pascal();
    c.i16();
    c.osType();
    c.pascal();
    c.i16();
    const std::int16_t count = c.i16();
    std::vector<AeteParameter> out;
    for (std::int16_t i = 0; i < count; ++i) {
        AeteParameter p;
        p.name = c.pascal();
        p.key = c.osType();
        p.type = c.osType();
        // Read only to reach the next parameter.
        c.pascal();
        c.i16();
        out.push_back(p);
    }
    return out;
}

} // namespace testhost
