#pragma once

#include "filter/ParameterMap.h"

#include <cstdint>
#include <vector>

namespace lustrane::link {

// The byte form in which a parameter map crosses to the host plug-in: entries
// of key (int32), value length n (int32), type (0 text, 1 double, 2 integer,
// 3 boolean) and n value bytes, in ascending key order, nothing else.
std::vector<std::uint8_t> encodeParameterBlock(const ParameterMap& parameters);

// A fresh newParameterMap with the block's values. ok (when given) is false
// for a block with an entry that runs past its end; the entries before it are
// kept, nothing outside the block is read.
ParameterMap decodeParameterBlock(const std::vector<std::uint8_t>& block, bool* ok = nullptr);
ParameterMap decodeParameterBlock(const std::uint8_t* data, std::size_t size, bool* ok = nullptr);

} // namespace lustrane::link
