#pragma once

#include <cstdint>

namespace lustrane {

// A four-character code in a signed 32-bit integer, first character in the
// most significant byte. Written as a function so no multi-character literal
// (which compilers warn about) is needed.
constexpr std::int32_t fourCC(const char (&code)[5]) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

} // namespace lustrane
