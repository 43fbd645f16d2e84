#include "ui/common/AssertionDialog.h"

#include "app/AssertionHandler.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QMutex>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace lustrane {

namespace {

std::atomic<bool> dialogsOn{true};
QMutex failedAssertionMutex;

QString messageOf(const char* file, unsigned line, const char* function) {
    return QCoreApplication::translate("QObject", "Assertion failed on line %1 in file %2 (function %3).")
        .arg(line)
        .arg(QString::fromLatin1(file ? file : ""), QString::fromLatin1(function ? function : ""));
}

bool windowIsUp() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// Shows the box; returns the button's standard code.
int askUser(const QString& message) {
    // Titled as the program, unlike the product's other boxes.
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("FailedAssertionBox"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.setInformativeText(QCoreApplication::translate("QObject", "Continue viewing failed assertions?"));
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::No;
}

// The answer a worker waits for; shared, so that a worker that gave up leaves
// nothing dangling for the main thread to write into.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    int answer = 0;
};

} // namespace

bool failedAssertionDialogsOn() {
    return dialogsOn;
}
void resetFailedAssertionDialogs() {
    dialogsOn = true;
}

void debugLogQString(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void failedAssertionHook(const char* file, unsigned line, const char* function, int* result) {
    const QString message = messageOf(file, line, function);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const bool onMainThread = !app || QThread::currentThread() == app->thread();
    if (onMainThread)
        debugLogQString(message);
    if (!dialogsOn)
        return;
    if (!app || !windowIsUp()) {
        // No window to put a box over: the message is all there is.
        if (!onMainThread)
            debugLogQString(message);
        return;
    }
    if (onMainThread) {
        const int answer = askUser(message);
        if (result) {
            *result = answer;
            return;
        }
        if (answer != QMessageBox::Yes)
            dialogsOn = false;
        return;
    }

    // Another thread: one failure at a time, shown by the main thread.
    if (!failedAssertionMutex.tryLock(kAssertionWaitMs)) {
        debugLogQString(message);
        return;
    }
    if (!dialogsOn) {
        failedAssertionMutex.unlock();
        return;
    }
    auto pending = std::make_shared<PendingAnswer>();
    QMetaObject::invokeMethod(
        app,
        [pending, message] {
            debugLogQString(message);
            const int answer = dialogsOn ? askUser(message) : QMessageBox::Yes;
            // Also when the worker stopped waiting: No is the user's word for every later failure.
            if (answer != QMessageBox::Yes)
                dialogsOn = false;
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->answer = answer;
            pending->done = true;
            pending->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(pending->mutex);
    const bool answered = pending->answered.wait_for(lock, std::chrono::milliseconds(kAssertionWaitMs),
                                                     [&] { return pending->done; });
    if (!answered) {
        lock.unlock();
        debugLogQString(message);
    } else if (pending->answer != QMessageBox::Yes) {
        dialogsOn = false;
    }
    failedAssertionMutex.unlock();
}

void installFailedAssertionHook() {
    AssertionHandler::install([](const char* file, unsigned line, const char* function) {
        failedAssertionHook(file, line, function, nullptr);
        // The hook decides itself which failures still get a box.
        return true;
    });
}

} // namespace lustrane
