#pragma once

#include "filter/ParameterMap.h"

#include <QString>

namespace lustrane {

// The preset document of a parameter map: UTF-8 XML with a "setting" element
// (set = application title, filter = filterName, vtxml_version = 1), its
// "languages" (one "lang" per code of 'SEls') and its saved "parameters".
QString writePresetXml(const ParameterMap& parameters, const QString& filterName);
// The same with the product's own filter name.
QString writePresetXml(const ParameterMap& parameters);
// The same, keeping also whether the setting was modified and whether it is a user preset
// (the window's memory of its last setting; preset files leave both out).
QString writePresetXmlWithState(const ParameterMap& parameters);

// Writes the document to path, making its folder when missing. The file is
// replaced only once the whole document is written. False when it cannot be
// written (no message).
bool writePresetFile(const QString& path, const ParameterMap& parameters, const QString& filterName);

} // namespace lustrane
