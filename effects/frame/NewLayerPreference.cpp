/*
 * Looks up the stored new-layer choice and combines it with the render's state to decide whether
 * drawing goes to a separate layer.
 */
#include "effects/frame/NewLayerPreference.h"

#include <QSettings>

namespace lustrane {

int outputOnNewLayerPreference() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    return settings.value(QStringLiteral("Output On New Layer"), 1).toInt();
}

bool rendersOntoOwnLayer(bool nonFinal, int newLayerPreference, bool laminor) {
    return !nonFinal && unsigned(newLayerPreference) > 1u && laminor;
}

} // namespace lustrane
