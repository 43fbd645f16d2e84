#include "ui/panels/texture/TextureNoiseUI.h"

#include "effects/texturenoise/TextureNoiseFilter.h"
#include "filter/ParameterKeys.h"
#include "image/PixelFormat.h"
#include "render/IHostAdapter.h"
#include "ui/controls/widgets/ParameterControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

using F = TextureNoiseFilter;

namespace {
const bool registered = registerEffectPanel<TextureNoiseUI>(F::kCode);
} // namespace

TextureNoiseUI::TextureNoiseUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout TextureNoiseUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("TextureNoiseUI", "Basic")),
        scalingMode(),
        layerFill(F::kCode, F::kColorSource, "TextureNoiseUI", QT_TRANSLATE_NOOP("TextureNoiseUI", "Color")),
        control(F::kHueNoise),
        control(F::kSaturationNoise),
        control(F::kBrightnessNoise),
        control(F::kOpacityNoise),
        rotation(F::kRotation, false),
        control(F::kTexture),
        control(F::kFeatureWidth),
        control(F::kFeatureHeight),
        control(F::kRoughness),
        control(F::kInvert),
        control(F::kSeamless),
        seed(F::kSeed),
    };
}

EnableRules TextureNoiseUI::enableRules() const {
    return {enabledWhen({F::kRoughness}, F::kTexture, {F::kSmoothFractal, F::kWrinkledFractal})};
}

void TextureNoiseUI::BuildControls() {
    SubFilterUI::BuildControls();
    if (container && container->tabs()->count() > 0)
        m_basicPage = qobject_cast<TabWidget*>(container->tabs()->widget(0));
    // Set once, from the picture current while the controls are built.
    IHostAdapter* host = currentHostAdapter();
    const int image = host ? host->currentImageIndex() : -1;
    if (ParameterControl* opacity = controlFor(F::kOpacityNoise))
        opacity->setEnabled(host && image >= 0 && host->imageHasAlpha(image));
}

void TextureNoiseUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    if (key != keys::FilterMode || value.toInt() != F::kCode || !m_basicPage)
        return;
    IHostAdapter* host = currentHostAdapter();
    m_basicPage->setEnabled(!host || host->pixelFormat(nullptr).mode != PixelFormat::kModeCMYK);
}

} // namespace lustrane
