/*
 * Holds the installed preset callbacks and forwards calls to them, so code here can read presets
 * without depending on the reader. Each callback sits in a function-local static, which exists
 * from its first use whatever the order of static initialisation.
 */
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
PresetFileRefusal& fileRefusal() {
    static PresetFileRefusal refusal;
    return refusal;
}
} // namespace

void setPresetReaders(PresetFileReader file, PresetXmlReader xml) {
    fileReader() = std::move(file);
    xmlReader() = std::move(xml);
}

bool readPresetFileHook(const QString& path, ParameterMap& map, bool& changed) {
    // Calling an empty std::function throws, hence the test; without a reader, map and changed
    // stay untouched.
    return fileReader() ? fileReader()(path, map, changed) : false;
}

bool readPresetXmlHook(const QString& text, ParameterMap& map, bool& changed) {
    return xmlReader() ? xmlReader()(text, map, changed) : false;
}

void setPresetFileRefusal(PresetFileRefusal refusal) {
    fileRefusal() = std::move(refusal);
}

QString presetFileRefusalHook(const QString& path) {
    return fileRefusal() ? fileRefusal()(path) : QString();
}

} // namespace lustrane
