#include "effects/texturenoise/TextureNoiseFilter.h"

namespace lustrane {

const EffectIdentity TextureNoiseFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Texture Noise"),
                                                      29, false};

TextureNoiseFilter::TextureNoiseFilter() : m_pipeline8(this), m_pipeline16(this) {}

int TextureNoiseFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void TextureNoiseFilter::defineParameters() {}

QString TextureNoiseFilter::shortName() const {
    return QStringLiteral("TextureNoise");
}

} // namespace lustrane
