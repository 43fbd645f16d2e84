/*
 * Holds process-wide counts, state values and one flag as function-local statics, created at first
 * use and shared by every caller.
 */
#include "ui/common/UsageMaps.h"

namespace lustrane {

QMap<QString, int>& uiUsageCounts() {
    static QMap<QString, int> counts;
    return counts;
}

QMap<QString, QString>& uiStateValues() {
    static QMap<QString, QString> values;
    return values;
}

void countUiUsage(const QString& name) {
    ++uiUsageCounts()[name];
}

bool& parameterDetailArmed() {
    static bool armed = false;
    return armed;
}

} // namespace lustrane
