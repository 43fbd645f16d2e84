#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Stone Wall effect on two pages; nothing here is ever disabled.
class StoneWallUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit StoneWallUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
