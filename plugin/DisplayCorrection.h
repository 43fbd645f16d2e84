#pragma once

#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/Messages.h"
#include "plugin/hostapi/HostApi.h"

#include <cstdint>
#include <vector>

namespace lustrane::plugin {

// What the host's displayPixels draws into in place of a device context's bitmap: 24-bit rows
// of blue, green and red, each padded to a multiple of 4 bytes.
struct DisplayBitmap {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
};

// Runs an 8-bit display image of the application through the host's display routine and puts
// the corrected pixels where the request asks (back over the input, or as blue, green, red and
// alpha into the output buffer). The bitmap starts as the input's own colours, so a host that
// draws nothing leaves them as they were. Returns 0, or -1 for a request that does not fit its
// buffers (nothing is then touched).
std::int32_t correctForDisplay(const link::msgColorCorrect& m, const hostapi::FilterRecord& record,
                               link::IPCMemoryBuffer& input, link::IPCMemoryBuffer* output,
                               std::vector<std::uint8_t>& bitmap);

} // namespace lustrane::plugin
