#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace lustrane::plugin {

// One value of the plug-in's parameter map. Reading another kind than the one
// held throws std::bad_variant_access (the kind error).
using ParameterValue = std::variant<std::string, std::int32_t, double, bool>;
using PluginParameterMap = std::map<std::int32_t, ParameterValue>;

// A four-character code, first character in the most significant byte.
inline std::int32_t fourCC(const char* s) {
    return std::int32_t((std::uint32_t(std::uint8_t(s[0])) << 24) |
                        (std::uint32_t(std::uint8_t(s[1])) << 16) | (std::uint32_t(std::uint8_t(s[2])) << 8) |
                        std::uint32_t(std::uint8_t(s[3])));
}

// The link's parameter block: key, length, type byte (0 text, 1 double,
// 2 integer, 3 boolean), value bytes; ascending keys.
std::vector<std::uint8_t> writeParameterBlock(const PluginParameterMap& map);
// Never reads outside the block; an entry that runs past its end, or an integer,
// boolean or double of a width other than its own, ends the reading there (ok false).
PluginParameterMap readParameterBlock(const std::uint8_t* data, std::size_t size, bool* ok = nullptr);

// UTF-16 code units to UTF-8 and back; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);
std::u16string utf8ToUtf16(const std::string& text);

} // namespace lustrane::plugin
