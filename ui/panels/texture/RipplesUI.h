#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Ripples effect. Which of them count depends on the ripple generator,
// which has no control of its own here.
class RipplesUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit RipplesUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
