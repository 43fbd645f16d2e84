#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Backlight effect; its direction and distance are also a
// handle dragged in the preview.
class BacklightUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BacklightUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
