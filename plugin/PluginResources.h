#pragma once

#include <cstddef>

namespace lustrane::plugin {

// The section ".lustrane_resources": records of type (4 chars), id (int32),
// size (int32) and that many bytes; "PIPL" and "AETE", both id 16301.
const unsigned char* resourceSection(std::size_t* size);

} // namespace lustrane::plugin
