#pragma once

#include <QString>

namespace lustrane::link {

// The host's short name from its executable's base name (the file name up to
// its first dot): "PS" for a name holding "photoshop", with "E" after it when
// the name also holds "elements"; any other name unchanged.
QString hostShortName(const QString& executableFileName);

// "name major.minor".
QString hostNameAndVersionText(const QString& executableFileName, int major, int minor);

} // namespace lustrane::link
