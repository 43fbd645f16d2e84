#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the extrusion; its direction and distance are also a handle dragged
// in the preview.
class ExtrudeUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit ExtrudeUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
