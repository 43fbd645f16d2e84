#include "link/HostGoneBox.h"

#include "filter/ProductNames.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <utility>

namespace lustrane::link {

namespace {

// The active window, else the filter window while the host's own window has the focus.
QWidget* windowToShowOver() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QMainWindow*>(widget))
            return widget;
    return nullptr;
}

} // namespace

QMessageBox* showHostGoneBox(const QString& text, int closeAfterMs, std::function<void()> closed) {
    auto* box = new QMessageBox(QMessageBox::Critical, ProductNames::messageBoxTitle(), text, QMessageBox::Ok,
                                windowToShowOver());
    box->setObjectName(QStringLiteral("HostGoneBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // Also when the box goes with its window, unanswered: the run must end all the same.
    auto pending = std::make_shared<std::function<void()>>(std::move(closed));
    const auto once = [pending] {
        const std::function<void()> run = std::exchange(*pending, nullptr);
        if (run)
            run();
    };
    QObject::connect(box, &QDialog::finished, box, once);
    QObject::connect(box, &QObject::destroyed, once);
    // The timer goes with the box, so an answer in time leaves nothing to fire.
    QTimer::singleShot(closeAfterMs, box, [box] { box->done(QMessageBox::Ok); });
    box->show();
    return box;
}

} // namespace lustrane::link
