#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Snow Drift effect on two pages. The drift's shape counts
// only while the drift has a height, the threshold only while bright features
// get dust.
class SnowDriftUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit SnowDriftUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
