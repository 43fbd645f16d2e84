#pragma once

#include "app/StandaloneHostAdapter.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QMetaObject>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// QString in test messages and failure output.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}

namespace lustrane::test {

inline void ensureControlsApplication() {
    ensureTestApplication("LustraneControlsTest", "test_ui_controls");
}

// The standalone adapter with one generated image of the given size current (or none)
// and the filter service object over it.
class ControlsHost {
public:
    explicit ControlsHost(int width = 300, int height = 400,
                          std::unique_ptr<StandaloneHostAdapter> custom = nullptr) {
        ensureControlsApplication();
        adapter = custom ? std::move(custom) : std::make_unique<StandaloneHostAdapter>();
        if (width > 0 && height > 0)
            addImage(width, height);
        service = createGeneralFilter(adapter.get(), 0);
        general = dynamic_cast<GeneralFilter*>(service);
    }
    ~ControlsHost() { destroyGeneralFilter(service); }
    // What the window hands a control it adds.
    ControlContext context() const { return {adapter.get(), general}; }
    ControlsHost(const ControlsHost&) = delete;
    ControlsHost& operator=(const ControlsHost&) = delete;

    // Adds a grey JPEG of that size and makes it current.
    bool addImage(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(120, 130, 140));
        const QString path = dir.filePath(QStringLiteral("image%1.jpg").arg(++files));
        if (!image.save(path, "JPEG"))
            return false;
        const QList<int> before = adapter->imageIDs();
        adapter->addFiles({path});
        const QList<int> ids = adapter->imageIDs();
        for (int id : ids)
            if (!before.contains(id))
                return adapter->setCurrentImage(id, true);
        return false;
    }

    QTemporaryDir dir;
    int files = 0;
    std::unique_ptr<StandaloneHostAdapter> adapter;
    IGeneralFilter* service = nullptr;
    GeneralFilter* general = nullptr;
};

// The protocol signals a control emitted, in order: "V" for ValueChanged, "U" for
// AddUndoStep, with the last value and the unreadable pushes it reported.
class ProtocolLog : public QObject {
    Q_OBJECT
public:
    explicit ProtocolLog(ParameterControl* control) {
        connect(control, &ParameterControl::ValueChanged, this, [this](int key, const QVariant& value) {
            events << QStringLiteral("V");
            lastKey = key;
            last = value;
        });
        connect(control, &ParameterControl::UnreadableValuePushed, this,
                [this](int key, const QString& text) {
                    unreadable << QStringLiteral("%1:%2").arg(key).arg(text);
                });
        hasUndo = connect(control, SIGNAL(AddUndoStep()), this, SLOT(undo()));
    }
    QString sequence() const { return events.join(QString()); }
    void clear() {
        events.clear();
        unreadable.clear();
        last = QVariant();
    }

    QStringList events;
    QStringList unreadable;
    QVariant last;
    int lastKey = 0;
    bool hasUndo = false;

public slots:
    void undo() { events << QStringLiteral("U"); }
};

} // namespace lustrane::test

namespace lustrane::test {

// A mouse event sent straight to the widget, with the buttons held as given.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press at from, move through the points between to to, release there.
inline void drag(QWidget* widget, QPoint from, QPoint to, int steps = 4) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline void click(QWidget* widget, QPoint at) {
    drag(widget, at, at, 0);
}

// The gallery tests' controls, each with the name of its pictures.
using NamedControls = std::vector<std::pair<QString, ParameterControl*>>;

// Lays the controls out one under another, each showing its value (values[i] for controls[i]).
inline void addShowingValues(QLayout* layout, const NamedControls& controls, const QVariant* values) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        layout->addWidget(controls[i].second);
        controls[i].second->SetValueWithKey(controls[i].second->GetKeys().first(), values[i]);
    }
}

// Saves each control's picture as <folder>/<name>-on.png or <name>-off.png.
inline void savePictures(const QString& folder, const NamedControls& controls, bool enabled) {
    for (const auto& [name, control] : controls)
        control->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, enabled ? "on" : "off"));
}

} // namespace lustrane::test
