#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the swirl; only a random pattern can be made to tile.
class SwirlUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit SwirlUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
