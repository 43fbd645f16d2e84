#include "filter/PresetReaders.h"

namespace lustrane {

namespace {
PresetFileReader& fileReader() {
    static PresetFileReader reader;
    return reader;
}
PresetXmlReader& xmlReader() {
    static PresetXmlReader reader;
    return reader;
}
} // namespace

void setPresetReaders(PresetFileReader file, PresetXmlReader xml) {
    fileReader() = std::move(file);
    xmlReader() = std::move(xml);
}

bool readPresetFileHook(const QString& path, ParameterMap& map, bool& changed) {
    return fileReader() ? fileReader()(path, map, changed) : false;
}

bool readPresetXmlHook(const QString& text, ParameterMap& map, bool& changed) {
    return xmlReader() ? xmlReader()(text, map, changed) : false;
}

} // namespace lustrane
