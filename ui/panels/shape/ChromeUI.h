#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

class DistanceTransFormSliderScaler;

// The controls of the Chrome effect: the shared bevel keys, its tint and its reflection map.
// The bump controls count only with a bump surface; the width converts on the bevel's side.
class ChromeUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit ChromeUI(PanelHost* window);

    void OnParameterChanged(int key, const QVariant& value) override;
    DistanceTransFormSliderScaler* widthScaler() const;

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
