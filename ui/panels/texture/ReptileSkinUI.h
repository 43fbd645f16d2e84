#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the reptile skin; the bump sliders only shape lizard bumps, and a tile has
// no outside to draw.
class ReptileSkinUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit ReptileSkinUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
