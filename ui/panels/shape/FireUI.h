#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Fire effect on two pages; the gradient counts only
// without the natural flame colours.
class FireUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit FireUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
