#include "ui/controls/ControlResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initControlResources() {
    Q_INIT_RESOURCE(ControlResources);
}

namespace lustrane {

void ensureControlResources() {
    static const bool done = (initControlResources(), true);
    (void)done;
}

} // namespace lustrane
