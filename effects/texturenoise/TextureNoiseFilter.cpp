#include "effects/texturenoise/TextureNoiseFilter.h"

namespace lustrane {

const EffectIdentity TextureNoiseFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Texture Noise"),
                                                      29, false};

TextureNoiseFilter::TextureNoiseFilter() : EffectFilterWith(kCode) {}

int TextureNoiseFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString TextureNoiseFilter::shortName() const {
    return QStringLiteral("TextureNoise");
}

} // namespace lustrane
