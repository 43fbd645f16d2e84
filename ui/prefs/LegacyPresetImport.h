#pragma once

#include <QString>

namespace lustrane {

class GeneralFilter;

// Converts the previous version's presets of one effect (its short name) into user
// presets of this version and appends the effect's part of the HTML report. True when
// at least one preset was written. Works on general's filter and user folder.
bool importLegacyPresets(GeneralFilter* general, const QString& shortName, QString& report);

// The text of a legacy preset file: the encoding its byte-order mark names, else UTF-8,
// else Latin-1 (the old program wrote the system's 8-bit code page). False when the
// file cannot be opened or is too large to be a preset.
bool readLegacyPresetText(const QString& path, QString& text);

} // namespace lustrane
