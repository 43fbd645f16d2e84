/*
 * Makes the umbrella filter in two steps, because defineParameters works on the effects the
 * constructor has created.
 */
#include "filter/FilterFactory.h"

#include "filter/LustraneFilter.h"

namespace lustrane {

std::shared_ptr<Filter> createFilter(int kind) {
    if (kind != 0)
        return nullptr;
    auto filter = std::make_shared<LustraneFilter>();
    filter->setKind(kind);
    filter->defineParameters();
    return filter;
}

} // namespace lustrane
