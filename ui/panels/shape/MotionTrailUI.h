#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Motion Trail effect; the trail's path is dragged in the preview.
class MotionTrailUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit MotionTrailUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
