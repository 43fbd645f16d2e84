#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Drip effect on three pages. The drip controls count
// only while drips have a length, the melt controls while the melt has one.
class DripUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit DripUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
