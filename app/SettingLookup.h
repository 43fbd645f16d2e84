#pragma once

#include <QString>

namespace lustrane {

class GeneralFilter;

// Applies a setting named as a user types it on the command line:
//   "Category, Name"  a preset with that category and name
//   "Name"            a preset without a category, else one of that name in
//                     any category (the first by file name)
// looked up among the user presets, then the factory presets; else an
// effect's display name ("Brick Wall", any case), which selects that effect
// with its factory defaults. False when nothing of that name exists; the
// current setting is then unchanged.
bool applySettingByName(GeneralFilter& filter, const QString& name);

// After applySettingByName found nothing: why a preset file of that name, found as the lookup
// finds it, was refused ("The preset 'PATH' is refused: it is larger than …"), or empty when
// there is no such file.
QString presetRefusalFor(GeneralFilter& filter, const QString& name);

} // namespace lustrane
