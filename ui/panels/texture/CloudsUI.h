#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Clouds effect on two pages. The camera only counts in
// perspective, which a seamless tile cannot have; the sky colours only with a sky.
class CloudsUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit CloudsUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
