#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the texture noise. Roughness shapes only the fractal textures, opacity
// noise needs an alpha channel, and the effect does not work on CMYK pictures, so its page
// is greyed out for them.
class TextureNoiseUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit TextureNoiseUI(PanelHost* window);

    void BuildControls() override;
    void OnParameterChanged(int key, const QVariant& value) override;
    TabWidget* basicPage() const { return m_basicPage; }

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;

private:
    TabWidget* m_basicPage = nullptr;
};

} // namespace lustrane
