#include "link/ImageRecords.h"
#include "link/ParameterBlock.h"
#include "link/transport/LinkNames.h"
#include "link/transport/Messages.h"
#include "plugin/PluginParameters.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace lustrane::link;

// The first 768 bytes are a record as it lies in a receive slot, read as every
// record the application decodes; the rest is a parameter block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t slot[kMaxRecordSize] = {};
    std::memcpy(slot, data, size < sizeof slot ? size : sizeof slot);
    ImageDescription description;
    parseImageInfo(slot, description);

    msgSetParameters set;
    std::memcpy(&set, slot, sizeof set);
    const std::string name = readNameField(set.bufferName);
    isLinkBufferName(name, "SetParams", "4711");
    msgReadScaledMaskPixelsResponse mask;
    std::memcpy(&mask, slot, sizeof mask);
    msgHostInfo host;
    std::memcpy(&host, slot, sizeof host);

    if (size > kMaxRecordSize) {
        // An exactly sized copy, so that a read past the block is caught.
        const std::size_t n = size - kMaxRecordSize;
        auto* block = new std::uint8_t[n];
        std::memcpy(block, data + kMaxRecordSize, n);
        bool ok = false;
        decodeParameterBlock(block, n, &ok);
        // The plug-in's reader of the same block, and its writer on what it read.
        const auto map = lustrane::plugin::readParameterBlock(block, n, &ok);
        const auto again = lustrane::plugin::writeParameterBlock(map);
        const auto third = lustrane::plugin::writeParameterBlock(
            lustrane::plugin::readParameterBlock(again.data(), again.size()));
        if (third != again)
            __builtin_trap();
        delete[] block;
    }
    // The block alone, from the start, too.
    bool ok = false;
    decodeParameterBlock(data, size, &ok);
    lustrane::plugin::readParameterBlock(data, size, &ok);
    return 0;
}
