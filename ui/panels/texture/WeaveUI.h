#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the weave; the ribbons smear the original only when they take its colours.
class WeaveUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit WeaveUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
