#pragma once

#include "filter/ParameterMap.h"

#include <QString>

#include <functional>

namespace lustrane {

// The preset reader lives with the presets; the filter model reaches it
// through these hooks, which the presets install.
using PresetFileReader = std::function<bool(const QString& path, ParameterMap& map, bool& changed)>;
using PresetXmlReader = std::function<bool(const QString& text, ParameterMap& map, bool& changed)>;

// Why a preset file is refused ("it is not valid XML: …"), or empty when it reads.
using PresetFileRefusal = std::function<QString(const QString& path)>;

void setPresetReaders(PresetFileReader fileReader, PresetXmlReader xmlReader);
void setPresetFileRefusal(PresetFileRefusal refusal);

// False when no reader is installed.
bool readPresetFileHook(const QString& path, ParameterMap& map, bool& changed);
bool readPresetXmlHook(const QString& text, ParameterMap& map, bool& changed);
// Empty when no reader is installed.
QString presetFileRefusalHook(const QString& path);

} // namespace lustrane
