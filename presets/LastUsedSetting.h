#pragma once

#include "filter/ParameterMap.h"

#include <QString>

class QSettings;

namespace lustrane {

// The setting in use when the window was last closed with OK, kept as preset XML under
// "FilterDialog/<filter short name>/last used" of the application settings.
QString lastUsedSettingKey(const QString& filterShortName);

// Stores the map's savable parameters (the caller picks them) as that text.
void storeLastUsedSetting(QSettings& settings, const QString& filterShortName, const ParameterMap& map);

// Reads the stored setting into map. False when none is stored or the text is no preset
// naming an effect; map is then left as it was.
bool readLastUsedSetting(QSettings& settings, const QString& filterShortName, ParameterMap& map);

} // namespace lustrane
