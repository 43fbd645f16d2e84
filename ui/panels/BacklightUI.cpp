#include "ui/panels/BacklightUI.h"

#include "filter/ParameterKeys.h"
#include "ui/controls/RadioGroupControl.h"

#include <QCoreApplication>

namespace lustrane {

void BacklightUI::BuildControls() {
    TabWidget* page = AddPage(QCoreApplication::translate("BacklightUI", "Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), page, false);
}

} // namespace lustrane
