/*
 * Registers the function that makes the application's main window: kind 0 gives a LustraneUI, any
 * other kind a plain FilterWindow.
 */
#include "app/BaseGraphicsApplication.h"
#include "ui/window/LustraneUI.h"

namespace lustrane {

void installFilterWindowFactory() {
    BaseGraphicsApplication::setMainWindowFactory(
        [](QWidget* parent, int kind) -> std::shared_ptr<QMainWindow> {
            if (kind == 0)
                return std::make_shared<LustraneUI>(parent);
            return std::make_shared<FilterWindow>(parent);
        });
}

} // namespace lustrane
