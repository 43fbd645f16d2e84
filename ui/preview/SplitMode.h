#pragma once

#include <QMetaType>

namespace lustrane {

// What part of the preview shows the original beside the result.
enum SPLITMODE { NO_SPLIT = 0, HORIZONTAL = 1, VERTICAL = 2, HORIZONTAL_BA = 3, VERTICAL_BA = 4 };

// Why the preview must be drawn again: 1 redraw tick, 2 view geometry, 3 pipeline must run again.
using RedrawReason = int;

} // namespace lustrane

Q_DECLARE_METATYPE(lustrane::SPLITMODE)
