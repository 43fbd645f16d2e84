#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Lightning effect; the bolt's two ends are handles in the preview.
class LightningUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit LightningUI(PanelHost* window);

    void BuildControls() override;
    void OnParameterChanged(int key, const QVariant& value) override;

signals:
    // The cached setting previews no longer show the bolt where it is: the window's
    // navigator renders them again (its slot ReRenderCachedSettings()).
    void SettingPreviewsOutdated();

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
