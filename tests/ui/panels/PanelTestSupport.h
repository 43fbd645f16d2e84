#pragma once

#include "tests/ui/panels/PanelDump.h"
#include "tests/ui/window/WindowTestSupport.h"

#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/SubFilterUI.h"

#include <QImage>

namespace lustrane::test {

// The window over the landscape sample at half its size, its panels built: what a
// panel shows does not follow the picture's size, and its previews take a quarter
// of the time.
class PanelFixture : public WindowFixture {
protected:
    void openWith(const QString& setting) { open({halfSizeLandscape()}, setting); }
    QString halfSizeLandscape() {
        const QString target = folder() + "/files/landscape.jpg";
        const QImage picture(sampleFile("landscape.jpg"));
        picture.scaled(picture.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(target, "JPEG", 90);
        return target;
    }
    SubFilterUI* panel(std::int32_t code) { return window->effectPanels().at(code).get(); }
    ControlLayoutWidget* pane(std::int32_t code) { return panel(code)->container; }
    // The window's controls of the key (several for shared keys such as 'FSmo').
    template <typename T> T* control(std::int32_t code, std::int32_t key) {
        for (T* c : pane(code)->findChildren<T*>())
            if (c->GetKeys().contains(key))
                return c;
        return nullptr;
    }
    // As a control reports an edit.
    void change(std::int32_t key, const QVariant& value) { window->OnUIParameterChanged(key, value); }
    // A size scaler of the key over the window's picture, as the panels' sliders are given.
    ModeBasedSliderScaler sizeScaler(std::int32_t key) {
        ModeBasedSliderScaler scaler(key);
        scaler.setHost(adapter.get());
        return scaler;
    }
};

// Compares a pane's dump with its golden file; LUSTRANE_WRITE_GOLDEN=1 rewrites the file.
inline ::testing::AssertionResult matchesGolden(ControlLayoutWidget* pane, const QString& name) {
    const QString dump = dumpPanel(pane);
    if (qEnvironmentVariableIntValue("LUSTRANE_WRITE_GOLDEN") == 1) {
        QFile file(goldenPath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(dump.toUtf8());
    }
    const QString golden = readGolden(name);
    if (golden == dump)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dump of " << name.toStdString() << ":\n" << dump.toStdString();
}

} // namespace lustrane::test
