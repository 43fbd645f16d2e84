#include "filter/EffectFilterFactory.h"

#include <QMap>

namespace lustrane {

namespace {
QMap<std::int32_t, EffectFilterCreator>& creators() {
    static QMap<std::int32_t, EffectFilterCreator> table;
    return table;
}
} // namespace

void registerEffectFilter(std::int32_t code, EffectFilterCreator creator) {
    creators().insert(code, creator);
}

EffectFilterCreator effectFilterCreator(std::int32_t code) {
    return creators().value(code, nullptr);
}

} // namespace lustrane
