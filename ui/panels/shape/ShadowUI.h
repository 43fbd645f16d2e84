#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Shadow effect; the shadow's mode and shape are edited by its
// in-preview control, which also decides which controls apply.
class ShadowUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit ShadowUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;

private:
    bool isDropShadow() const;
    bool reflectsSelection() const;
};

} // namespace lustrane
