#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Brushed Metal effect on one page; the brush controls
// only count for hand-brushed strokes.
class BrushedMetalUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BrushedMetalUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
