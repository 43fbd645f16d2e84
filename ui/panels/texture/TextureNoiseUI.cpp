/*
 * Describes the Texture Noise panel and fits it to the current picture. Building the controls
 * remembers the first page and enables the opacity noise if the picture has alpha. Each time the
 * filter mode arrives with this effect's code, the colour mode is checked and the whole page is
 * switched on or off.
 */
#include "ui/panels/texture/TextureNoiseUI.h"

#include "effects/texturenoise/TextureNoiseFilter.h"
#include "filter/ParameterKeys.h"
#include "image/PixelFormat.h"
#include "render/IHostAdapter.h"
#include "ui/controls/widgets/ParameterControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

namespace {
const bool textureNoisePanelRegistered = registerEffectPanel<TextureNoiseUI>(TextureNoiseFilter::kCode);
} // namespace

TextureNoiseUI::TextureNoiseUI(PanelHost* window) : SubFilterUI(window, TextureNoiseFilter::kCode) {}

PanelLayout TextureNoiseUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("TextureNoiseUI", "Basic")),
        scalingMode(),
        layerFill(TextureNoiseFilter::kCode, TextureNoiseFilter::kColorSource, "TextureNoiseUI",
                  QT_TRANSLATE_NOOP("TextureNoiseUI", "Color")),
        control(TextureNoiseFilter::kHueNoise),
        control(TextureNoiseFilter::kSaturationNoise),
        control(TextureNoiseFilter::kBrightnessNoise),
        control(TextureNoiseFilter::kOpacityNoise),
        rotation(TextureNoiseFilter::kRotation, false),
        control(TextureNoiseFilter::kTexture),
        control(TextureNoiseFilter::kFeatureWidth),
        control(TextureNoiseFilter::kFeatureHeight),
        control(TextureNoiseFilter::kRoughness),
        control(TextureNoiseFilter::kInvert),
        control(TextureNoiseFilter::kSeamless),
        seed(TextureNoiseFilter::kSeed),
    };
}

// Roughness counts for the two fractal textures; any other texture turns it off.
EnableRules TextureNoiseUI::enableRules() const {
    return {enabledWhen({TextureNoiseFilter::kRoughness}, TextureNoiseFilter::kTexture,
                        {TextureNoiseFilter::kSmoothFractal, TextureNoiseFilter::kWrinkledFractal})};
}

// The base class has to run first, as the tabs and the opacity control are looked up in what it
// builds.
void TextureNoiseUI::BuildControls() {
    SubFilterUI::BuildControls();
    if (container && container->tabs()->count() > 0)
        m_basicPage = qobject_cast<TabWidget*>(container->tabs()->widget(0));
    // Set once, from the picture current while the controls are built.
    IHostAdapter* host = window() ? window()->controlContext().host : nullptr;
    // Index 0 is a valid picture, so -1 stands for no host.
    const int image = host ? host->currentImageIndex() : -1;
    // Without a host or a current picture the alpha is unknown, and the control is turned off.
    if (ParameterControl* opacity = controlFor(TextureNoiseFilter::kOpacityNoise))
        opacity->setEnabled(host && image >= 0 && host->imageHasAlpha(image));
}

// A mode that is not this effect's leaves the page as it was, and so does a change that comes
// before the page is known.
void TextureNoiseUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    if (key != keys::FilterMode || value.toInt() != TextureNoiseFilter::kCode || !m_basicPage)
        return;
    IHostAdapter* host = window() ? window()->controlContext().host : nullptr;
    // A CMYK picture disables the page. A missing host leaves it enabled, the opposite of the
    // choice made for the opacity noise.
    m_basicPage->setEnabled(!host || host->pixelFormat(nullptr).mode != PixelFormat::kModeCMYK);
}

} // namespace lustrane
