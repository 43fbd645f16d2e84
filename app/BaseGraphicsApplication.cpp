#include "app/BaseGraphicsApplication.h"

#include "app/AppFilterEnvironment.h"
#include "effects/EffectFilters.h"

namespace lustrane {

BaseGraphicsApplication::BaseGraphicsApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(AppPaths::formerCompanyName());
    setApplicationName(AppPaths::applicationTitle());
    AppFilterEnvironment::install();
    registerEffectFilters();
}

} // namespace lustrane
