#pragma once

#include "filter/ParameterMap.h"

#include <QString>

#include <functional>

namespace lustrane {

// The preset reader lives with the presets; the filter model reaches it
// through these hooks, which the presets install.
using PresetFileReader = std::function<bool(const QString& path, ParameterMap& map, bool& changed)>;
using PresetXmlReader = std::function<bool(const QString& text, ParameterMap& map, bool& changed)>;

void setPresetReaders(PresetFileReader fileReader, PresetXmlReader xmlReader);

// False when no reader is installed.
bool readPresetFileHook(const QString& path, ParameterMap& map, bool& changed);
bool readPresetXmlHook(const QString& text, ParameterMap& map, bool& changed);

} // namespace lustrane
