#include "ui/common/UiResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initUiResources() {
    Q_INIT_RESOURCE(UiResources);
}

namespace lustrane {

void ensureUiResources() {
    static const bool done = (initUiResources(), true);
    (void)done;
}

} // namespace lustrane
