#include "effects/rust/RustFilter.h"

namespace lustrane {

const EffectIdentity RustFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Rust"), 12, false};

RustFilter::RustFilter() : m_pipeline8(this), m_pipeline16(this) {}

int RustFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void RustFilter::defineParameters() {}

QString RustFilter::shortName() const {
    return QStringLiteral("Rust");
}

} // namespace lustrane
