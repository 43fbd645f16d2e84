#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Wood effect on three pages. A seamless tile fits the
// rings to the tile and draws no knots, so the cut offset and the knot controls
// count only off a tile.
class WoodUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit WoodUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
