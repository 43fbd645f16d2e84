/*
 * Packs a parameter map into one flat byte block, reads such a block back, and converts text
 * between UTF-16 and UTF-8. An entry is a nine-byte header (four bytes of key, four of length, one
 * of type) followed directly by its value, with no padding. Numbers are copied in the machine's
 * own byte order, so both ends must share it. The writer and the reader agree on type codes and
 * widths by hand: a change to one needs the same change in the other. No state is kept between
 * calls.
 */
#include "plugin/PluginParameters.h"

#include <cstring>

namespace lustrane::plugin {

namespace {

// The caller must already have made room for n bytes after offset, since nothing here grows the
// vector.
void appendBytes(std::vector<std::uint8_t>& out, std::size_t& offset, const void* bytes, std::size_t n) {
    std::memcpy(out.data() + offset, bytes, n);
    offset += n;
}

} // namespace

std::vector<std::uint8_t> writeParameterBlock(const PluginParameterMap& map) {
    std::vector<std::uint8_t> block(4096, 0);
    std::size_t offset = 0;
    for (const auto& [key, value] : map) {
        std::vector<std::uint8_t> bytes;
        std::uint8_t type = 0;
        if (const auto* text = std::get_if<std::string>(&value)) {
            bytes.assign(text->begin(), text->end());
            // The terminator counts in the stored length, so "abc" takes 4 bytes; the reader cuts
            // the text at the first zero.
            bytes.push_back(0);
        } else if (const auto* number = std::get_if<double>(&value)) {
            type = 1;
            bytes.resize(8);
            std::memcpy(bytes.data(), number, 8);
        } else {
            // A boolean is widened to four bytes, so only the type byte tells it from an integer.
            const std::int32_t v = std::holds_alternative<bool>(value) ? std::int32_t(std::get<bool>(value))
                                                                       : std::get<std::int32_t>(value);
            type = std::holds_alternative<bool>(value) ? 3 : 2;
            bytes.resize(4);
            std::memcpy(bytes.data(), &v, 4);
        }
        const std::size_t need = offset + 9 + bytes.size();
        // One growth is enough, because offset never exceeds the old size. With offset 4000 and a
        // 100-byte value, need is 4109 and the block goes from 4096 to 8301 bytes.
        if (block.size() < need)
            block.resize(block.size() * 2 + 9 + bytes.size(), 0);
        const std::int32_t length = std::int32_t(bytes.size());
        appendBytes(block, offset, &key, 4);
        appendBytes(block, offset, &length, 4);
        appendBytes(block, offset, &type, 1);
        appendBytes(block, offset, bytes.data(), bytes.size());
    }
    // Drops the unused zero tail, which would otherwise be read as further entries; an empty map
    // gives an empty block.
    block.resize(offset);
    return block;
}

// Entries read before a fault stay in the map, so a caller that passes no ok gets a partial map
// without notice. An empty block gives an empty map and ok true; a repeated key keeps its last
// value.
PluginParameterMap readParameterBlock(const std::uint8_t* data, std::size_t size, bool* ok) {
    PluginParameterMap map;
    std::size_t offset = 0;
    bool good = true;
    while (offset < size) {
        if (size - offset < 9) {
            good = false;
            break;
        }
        std::int32_t key = 0;
        std::int32_t length = 0;
        std::memcpy(&key, data + offset, 4);
        std::memcpy(&length, data + offset + 4, 4);
        const std::uint8_t type = data[offset + 8];
        offset += 9;
        // The sign is tested first because a negative length would become a huge size_t. Comparing
        // with the bytes left avoids a sum that could overflow.
        if (length < 0 || std::size_t(length) > size - offset) {
            good = false;
            break;
        }
        const std::uint8_t* value = data + offset;
        if (type == 0) {
            const void* zero = std::memchr(value, 0, std::size_t(length));
            const std::size_t n =
                zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - value) : std::size_t(length);
            map[key] = std::string(reinterpret_cast<const char*>(value), n);
        } else if (type == 1 && length == 8) {
            double d;
            std::memcpy(&d, value, 8);
            map[key] = d;
        } else if ((type == 2 || type == 3) && length == 4) {
            std::int32_t v;
            std::memcpy(&v, value, 4);
            if (type == 2)
                map[key] = v;
            else
                map[key] = v != 0;
        } else if (type <= 3) {
            good = false;
            break;
        }
        // Unknown types are skipped by their length.
        offset += std::size_t(length);
    }
    if (ok)
        *ok = good;
    return map;
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600, which the four-byte branch
            // below writes as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(const std::string& text) {
    // Malformed input gives one U+FFFD per maximal invalid part, as QString does.
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = s[i++];
        if (b < 0x80) {
            out += char16_t(b);
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t c = 0;
        // These limits apply to the first continuation byte alone. The narrowed ones shut out
        // overlong forms (E0, F0), encoded surrogates (ED) and values above U+10FFFF (F4).
        std::uint8_t low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            if (b == 0xF4)
                high = 0x8F;
        } else {
            out += char16_t(0xFFFD);
            continue;
        }
        std::size_t k = 0;
        for (; k < extra && i < n; ++k) {
            const std::uint8_t cont = s[i];
            // The byte that fails is not consumed, so it starts the next character: E2 82 41 gives
            // one U+FFFD and then "A".
            if (k == 0 ? (cont < low || cont > high) : (cont & 0xC0) != 0x80)
                break;
            c = (c << 6) | (cont & 0x3F);
            ++i;
        }
        if (k < extra) {
            out += char16_t(0xFFFD);
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

} // namespace lustrane::plugin
