#include "effects/rust/RustFilter.h"

namespace lustrane {

const EffectIdentity RustFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Rust"), 12, false};

RustFilter::RustFilter() : EffectFilterWith(kCode) {}

int RustFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString RustFilter::shortName() const {
    return QStringLiteral("Rust");
}

} // namespace lustrane
