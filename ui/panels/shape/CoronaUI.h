#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Corona effect on two pages. The centre offset only
// counts for a corona radiating from a central point.
class CoronaUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit CoronaUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
