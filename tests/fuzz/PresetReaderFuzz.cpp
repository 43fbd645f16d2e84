#include "filter/ParameterMap.h"
#include "presets/PresetReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Any text is a preset or a refusal; nothing else may happen.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lustrane::ParameterMap map = lustrane::newParameterMap();
    bool changed = false;
    lustrane::readPresetXml(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)), map, changed);
    return 0;
}
