#pragma once

#include "filter/ParameterMap.h"

#include <QString>

namespace lustrane {

// Reads one preset document (UTF-8 XML, ".f1s") into the map, adding and
// replacing entries. False when the file cannot be opened or is too large
// (the map is then unchanged), otherwise readPresetXml's answer.
bool readPresetFile(const QString& path, ParameterMap& parameters, bool& changed);
// The same; error says why the file was refused ("it is larger than …", "it is not valid
// XML: …"), for a user who named it.
bool readPresetFile(const QString& path, ParameterMap& parameters, bool& changed, QString* error);

// False for malformed XML or a keyid that is no number (the map is then
// emptied), for a setting element of another version and for a preset
// without any named language. changed tells whether any entry was stored.
bool readPresetXml(const QString& text, ParameterMap& parameters, bool& changed);
// The same; error says why a malformed or oversized document was refused
// (more than 256 language entries or 4096 parameters).
bool readPresetXml(const QString& text, ParameterMap& parameters, bool& changed, QString* error);

// Lets the filter service read presets through these two functions.
void installPresetReaders();

} // namespace lustrane
