/*
 * Converts between an EXIF block and the orientation, resolution and software fields of
 * ImageFileInfo. read() walks the first directory in either byte order, checks each offset before
 * it follows it, and works out the resolution once all entries are seen. build() writes
 * big-endian, with the directory first and the longer values collected behind it.
 */
#include "app/codecs/ExifBlock.h"

#include <cmath>
#include <cstring>

namespace lustrane {

namespace {

struct Reader {
    const std::uint8_t* p;
    std::size_t size;
    bool little;

    // Written as a subtraction so that a huge offset from the file cannot wrap: with size 100,
    // offset 96 leaves 4 bytes and n = 8 fails. u16 and u32 check nothing, so the range must be
    // tested before they are called.
    bool has(std::size_t offset, std::size_t n) const { return offset <= size && n <= size - offset; }
    std::uint16_t u16(std::size_t o) const {
        return little ? std::uint16_t(p[o] | (p[o + 1] << 8)) : std::uint16_t((p[o] << 8) | p[o + 1]);
    }
    std::uint32_t u32(std::size_t o) const {
        return little ? std::uint32_t(p[o]) | (std::uint32_t(p[o + 1]) << 8) | (std::uint32_t(p[o + 2]) << 16) |
                            (std::uint32_t(p[o + 3]) << 24)
                      : (std::uint32_t(p[o]) << 24) | (std::uint32_t(p[o + 1]) << 16) |
                            (std::uint32_t(p[o + 2]) << 8) | std::uint32_t(p[o + 3]);
    }
};

constexpr std::uint16_t kOrientation = 0x0112;
constexpr std::uint16_t kXResolution = 0x011A;
constexpr std::uint16_t kYResolution = 0x011B;
constexpr std::uint16_t kResolutionUnit = 0x0128;
constexpr std::uint16_t kSoftware = 0x0131;

void put16(QByteArray& b, std::uint16_t v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, std::uint16_t(v >> 16));
    put16(b, std::uint16_t(v & 0xFFFF));
}

} // namespace

void ExifBlock::read(const std::uint8_t* data, std::size_t size, ImageFileInfo& info) {
    // 14 bytes are the 6-byte marker and the 8-byte TIFF header, which covers the fixed reads
    // below.
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return;
    // Offsets in the block count from the byte-order mark, so the reader starts behind the marker.
    Reader r{data + 6, size - 6, false};
    if (r.p[0] == 'I' && r.p[1] == 'I')
        r.little = true;
    else if (!(r.p[0] == 'M' && r.p[1] == 'M'))
        return;
    if (r.u16(2) != 42)
        return;
    const std::uint32_t ifd = r.u32(4);
    if (!r.has(ifd, 2))
        return;
    const std::uint16_t count = r.u16(ifd);
    double xres = 0, yres = 0;
    int unit = 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        // A count larger than the data holds ends the loop here; the entries read so far still
        // apply.
        if (!r.has(e, 12))
            break;
        const std::uint16_t tag = r.u16(e);
        const std::uint16_t type = r.u16(e + 2);
        const std::uint32_t n = r.u32(e + 4);
        if ((tag == kOrientation || tag == kResolutionUnit) && type == 3 && n >= 1) {
            const int v = r.u16(e + 8);
            if (tag == kOrientation && v >= 1 && v <= 8)
                info.orientation = v;
            if (tag == kResolutionUnit)
                unit = v;
        } else if ((tag == kXResolution || tag == kYResolution) && type == 5 && n >= 1) {
            const std::uint32_t off = r.u32(e + 8);
            if (!r.has(off, 8))
                continue;
            const std::uint32_t num = r.u32(off), den = r.u32(off + 4);
            if (den == 0)
                continue;
            (tag == kXResolution ? xres : yres) = double(num) / double(den);
        } else if (tag == kSoftware && type == 2 && n > 1) {
            // A value of up to 4 bytes sits in the entry itself; a longer one lies at the offset
            // stored there.
            const std::size_t off = n <= 4 ? e + 8 : r.u32(e + 8);
            if (!r.has(off, n))
                continue;
            const char* s = reinterpret_cast<const char*>(r.p + off);
            info.creatorTool = QString::fromUtf8(s, int(strnlen(s, n)));
        }
    }
    // Applied after the loop, since the unit may follow the resolutions. 100 per centimetre
    // becomes 254 per inch. With unit 1, or only one resolution, info keeps its values.
    const double toInch = unit == 3 ? 2.54 : 1.0;
    if (unit != 1 && xres > 0 && yres > 0) {
        info.xResolution = xres * toInch;
        info.yResolution = yres * toInch;
    }
}

QByteArray ExifBlock::build(const ImageFileInfo& info) {
    const QByteArray software = info.creatorTool.toUtf8().left(1000);
    const bool hasRes = info.xResolution > 0 && info.yResolution > 0;
    const bool hasSoftware = !software.isEmpty();
    const std::uint16_t entries = std::uint16_t(1 + (hasRes ? 3 : 0) + (hasSoftware ? 1 : 0));
    // TIFF header (8) + count (2) + entries + next IFD (4), then the values.
    std::uint32_t valueOffset = 8 + 2 + 12u * entries + 4;
    // Its size at the time an entry is written gives that value's offset. Orientation and
    // resolution make 4 entries, so values start at 8 + 2 + 48 + 4 = 62 and the second rational
    // lies at 70.
    QByteArray values;
    QByteArray b("Exif\0\0", 6);
    b.append("MM", 2);
    put16(b, 42);
    put32(b, 8);
    put16(b, entries);
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t n, std::uint32_t value) {
        put16(b, tag);
        put16(b, type);
        put32(b, n);
        put32(b, value);
    };
    auto rational = [&](std::uint16_t tag, double v) {
        const std::uint32_t den = 10000;
        const double scaled = std::round(v * den);
        // The cap keeps the number within 32 bits; 300 is stored as 3000000/10000.
        const std::uint32_t num = scaled > 4.0e9 ? 4000000000u : std::uint32_t(scaled);
        entry(tag, 5, 1, valueOffset + std::uint32_t(values.size()));
        put32(values, num);
        put32(values, den);
    };
    // Entries in ascending tag order.
    entry(kOrientation, 3, 1, std::uint32_t(info.orientation) << 16);
    if (hasRes) {
        rational(kXResolution, info.xResolution);
        rational(kYResolution, info.yResolution);
        // A big-endian SHORT fills the upper half of the 4-byte field, hence the shift.
        entry(kResolutionUnit, 3, 1, 2u << 16);
    }
    if (hasSoftware) {
        QByteArray s = software;
        s.append('\0');
        // The field then holds the characters themselves, not an offset; three characters and
        // their NUL just fit.
        if (s.size() <= 4) {
            QByteArray inl = s.leftJustified(4, '\0');
            put16(b, kSoftware);
            put16(b, 2);
            put32(b, std::uint32_t(s.size()));
            b.append(inl);
        } else {
            entry(kSoftware, 2, std::uint32_t(s.size()), valueOffset + std::uint32_t(values.size()));
            values.append(s);
        }
    }
    put32(b, 0);
    b.append(values);
    return b;
}

} // namespace lustrane
