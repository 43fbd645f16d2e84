#pragma once

#include "tests/ui/panels/PanelTestSupport.h"

#include <QCoreApplication>
#include <QTreeWidgetItem>

namespace lustrane::test {

// The panels whose effect is placed by handles in the preview: presets, edits with their undo
// steps, and which controls a person can use.
class InPreviewPanelFixture : public PanelFixture {
protected:
    void clickPreset(const QString& effectName, const QString& name) {
        const QString path =
            folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + effectName + "__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
    }
    void edit(std::int32_t key, const QVariant& value) {
        change(key, value);
        window->AddStepToUndoStack();
    }
    std::vector<bool> usable(std::int32_t code, std::initializer_list<std::int32_t> keys) {
        std::vector<bool> on;
        for (std::int32_t k : keys) {
            ParameterControl* c = control<ParameterControl>(code, k);
            on.push_back(c && c->isEnabledTo(pane(code)));
        }
        return on;
    }
};

} // namespace lustrane::test
