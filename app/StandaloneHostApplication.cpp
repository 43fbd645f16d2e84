/*
 * Runs the program as a host plug-in's partner, as a filter window over image files, or as a batch
 * without a window. start() parses the command line and picks the way; each way builds a host
 * adapter first and the filter on top of it, because the filter is given the adapter's pointer.
 * From then on signals carry the work: the window's close becomes accepted or cancelled, the
 * adapter answers with RenderFiles or exitApplication, and a render's result becomes the exit
 * status. Whatever the way, exit() leads to onQuitApp, which reads the members filled during the
 * run.
 */
#include "app/StandaloneHostApplication.h"

#include "app/AppImageIO.h"
#include "app/ApplicationResources.h"
#include "app/DialogRenderDelegate.h"
#include "app/RenderErrorDialog.h"
#include "app/SettingLookup.h"
#include "app/SingleInstanceHandOver.h"
#include "app/StandaloneHostAdapter.h"
#include "app/UsageStatistics.h"
#include "app/console/ConsoleRenderDelegate.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "platform/TerminationSignals.h"
#include "render/IHostAdapter.h"
#include "render/delegates/ProgressAbortDelegate.h"
#include "render/delegates/RemoteRenderDelegate.h"
#include "render/final/Renderer.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include "app/PreferenceKeys.h"
#include "app/codecs/ImageIO.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace lustrane {

namespace {

// How often the window's event loop looks at the termination flag.
constexpr int kSignalPollMs = 100;

// Converts to the local 8-bit encoding and adds a newline only where the text lacks one, so a text
// that already ends its line is not followed by a blank one.
void printError(const QString& text) {
    QByteArray bytes = text.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fputs(bytes.constData(), stderr);
}

// A static inside a function is built on first use, so the factory can be set at any time, even
// while other globals are still being built. Until it is set it is an empty std::function, which
// startAsServer tests as false.
StandaloneHostApplication::ServerAdapterFactory& serverAdapterFactory() {
    static StandaloneHostApplication::ServerAdapterFactory factory;
    return factory;
}

// Render threads look the map folders up; hand them fixed texts, never the
// filter service, which belongs to the main thread.
void installReflectionMapFolders(const GeneralFilter& general) {
    // Both folders are read once, here, and the lambdas keep their own copies; a folder that
    // changes later is not seen until this function runs again.
    const QString factoryFolder = general.factorySettingsFolder();
    const QString userFolder = general.userSettingsFolder();
    ReflectionMapServices maps;
    maps.factorySettingsFolder = [factoryFolder] { return factoryFolder; };
    maps.userSettingsFolder = [userFolder] { return userFolder; };
    setReflectionMapServices(maps);
}

} // namespace

void StandaloneHostApplication::setServerAdapterFactory(ServerAdapterFactory factory) {
    // Has to be called before start() reaches server mode, which otherwise ends with status 2.
    serverAdapterFactory() = std::move(factory);
}

StandaloneHostApplication::StandaloneHostApplication(int& argc, char** argv)
    : BaseGraphicsApplication(argc, argv) {
    ApplicationResources::installSearchPaths();
    ApplicationResources::installTranslators(*this);
    AppImageIO::install();
    RenderErrorDialog::install();
    // The session length that onQuitApp reports counts from here, so it includes start-up and not
    // just the time a window was open.
    m_sessionClock.start();
    connect(this, &QCoreApplication::aboutToQuit, this, &StandaloneHostApplication::onQuitApp);
}

StandaloneHostApplication::~StandaloneHostApplication() {
    // m_filter is a plain pointer, so nothing else frees it. It goes before both adapters because
    // it was created with a pointer to one of them; m_adapter follows when the members are
    // destroyed.
    destroyGeneralFilter(m_filter);
    m_serverAdapter.reset();
}

QString StandaloneHostApplication::generalErrorMessage() {
    return tr("A general error occurred at runtime. Please try again.");
}

bool StandaloneHostApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return BaseGraphicsApplication::notify(receiver, event);
    } catch (...) {
        printError(generalErrorMessage());
        // exit() only asks the event loop to end and then returns, so this call still has to give
        // an answer: false, the event was not handled. The catch takes exceptions of every type,
        // which is why the message carries no detail.
        exit(1);
        return false;
    }
}

// Returns to its caller, since exit() merely tells the event loop to stop; each caller must return
// at once or the run would carry on half set up. The statuses used are 1 for a failure at run
// time, 2 for a command line or display that does not allow the run, and 3 for a setting that
// cannot be applied.
void StandaloneHostApplication::fail(int status, const QString& message) {
    printError(message);
    exit(status);
}

void StandaloneHostApplication::start() {
    // The first argument is the program's own name, so parsing begins at the second.
    m_commandLine = CommandLine::parse(arguments().mid(1));
    // Help that was asked for is a success: it goes to standard output with status 0, while
    // refusals go to standard error.
    if (m_commandLine.wantsHelp()) {
        const QByteArray text = CommandLine::usage().toLocal8Bit();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        std::fflush(stdout);
        exit(0);
        return;
    }
    // These notices come before the refusal check, so a run that is refused still tells which
    // files and links were dropped on the way.
    for (const QString& file : m_commandLine.passedOverFiles())
        printError(QString("Passed over '%1': not a JPEG or TIFF file.").arg(file));
    for (const QString& link : m_commandLine.brokenLinks())
        printError(QString("Passed over '%1': a link to a file that does not exist.").arg(link));
    if (m_commandLine.isRefused()) {
        fail(2, m_commandLine.refusalNeedsUsage() ? m_commandLine.error() + "\n" + CommandLine::usage()
                                                  : m_commandLine.error());
        return;
    }
    // Ctrl-C, SIGTERM or a closing terminal stops a batch between tiles, the file being
    // rendered left as it was, and ends a window as Cancel does; server mode has its own watch.
    if (!m_commandLine.isServer())
        installTerminationSignalFlag();
    if (m_commandLine.isServer())
        startAsServer();
    else
        startAsStandAlone();
}

void StandaloneHostApplication::startAsServer() {
    m_launchedAs = QStringLiteral("Plugin");
    // All three are needed: a factory, a key and a process id above zero. With any of them missing
    // no connection is tried.
    if (!serverAdapterFactory() || m_commandLine.serverName().isEmpty() || m_commandLine.clientPid() <= 0) {
        fail(2, QStringLiteral("Server mode needs -server:KEY and -clientpid:PID from a host plug-in."));
        return;
    }
    try {
        // The factory may throw. A std::exception is reported with its own text and status 1;
        // anything else travels up to notify() and ends the run with the general message.
        m_serverAdapter = serverAdapterFactory()(m_commandLine.serverName(), m_commandLine.clientPid());
    } catch (const std::exception& e) {
        fail(1, QString("Cannot connect to the host plug-in: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    m_filter = createGeneralFilter(m_serverAdapter.get(), 0);
    // The rest needs the concrete GeneralFilter; the cast gives null for a null pointer as well as
    // for another type, so one test covers both.
    auto* general = dynamic_cast<GeneralFilter*>(m_filter);
    if (!general) {
        fail(1, generalErrorMessage());
        return;
    }
    installReflectionMapFolders(*general);
    IHostAdapter* adapter = m_serverAdapter.get();
    // No window is made yet: the run now waits for the adapter's signals. showUI brings the
    // window, its close comes back through the two filterDialog signals to onOK or onCancel, and
    // RenderFiles starts the render.
    connect(adapter, &IHostAdapter::exitApplication, this, [] { QCoreApplication::exit(0); });
    connect(adapter, &IHostAdapter::showUI, this, &StandaloneHostApplication::showServerWindow);
    connect(adapter, &IHostAdapter::hideUI, this, [this] {
        if (m_window)
            m_window->hide();
    });
    connect(this, &StandaloneHostApplication::filterDialogAccepted, adapter, &IHostAdapter::onOK);
    connect(this, &StandaloneHostApplication::filterDialogCanceled, adapter, &IHostAdapter::onCancel);
    connect(adapter, &IHostAdapter::RenderFiles, this, &StandaloneHostApplication::RenderFilesToHost);
}

void StandaloneHostApplication::showServerWindow() {
    IHostAdapter* adapter = m_serverAdapter.get();
    if (!adapter)
        return;
    // Without a window or a display the plug-in must not wait for one.
    const QString platform = platformName();
    if (!hasMainWindowFactory() || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal")) {
        printError(QStringLiteral("No display to show the filter window on; the filter is cancelled."));
        // Called on the adapter directly, as there is no window whose close would emit
        // filterDialogCanceled.
        adapter->onCancel();
        return;
    }
    // The plug-in ends the program (msgExit); the window's close only answers it.
    setQuitOnLastWindowClosed(false);
    // A later run of the plug-in (a new-layer run) gets a window of its own.
    if (m_window) {
        // Cut off first, so that nothing the old window emits while it is hidden and destroyed can
        // reach onMainWindowClose and count as an answer for the new run.
        disconnect(m_window.get(), nullptr, this, nullptr);
        m_window->hide();
        m_window.reset();
    }
    m_window = createMainWindow(nullptr, 0);
    if (!m_window) {
        printError(generalErrorMessage());
        adapter->onCancel();
        return;
    }
    // Connected by name because QMainWindow declares no such signal. The names here and in the
    // invokeMethod calls are matched only at run time: renaming the window's methods still
    // compiles, but the call then no longer finds them.
    connect(m_window.get(), SIGNAL(mainWindowClosed()), this, SLOT(onMainWindowClose()));
    QMetaObject::invokeMethod(m_window.get(), "InitializeUI");
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    answerWindowForTests();
}

namespace {

// One line per visible widget: class, object name, its rectangle on the screen, whether it
// has the keyboard focus ("focus" or "-"), and what it shows: a field's text, a slider's
// value, a button's text, a list's current row, a tree's current item, the window's title.
void writeWidgetMap(QWidget* window, const QString& path) {
    // Written under a second name and renamed when complete, so a test that waits for the map to
    // appear does not read half of it.
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    // The search goes through all levels of children but leaves out the window itself, so it is
    // put in front and, when visible, takes the first line.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        QString shown;
        if (w == window)
            shown = w->windowTitle();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            shown = line->text();
        else if (auto* slider = qobject_cast<QAbstractSlider*>(w))
            shown = QString::number(slider->value());
        else if (auto* list = qobject_cast<QListWidget*>(w))
            shown = QString::number(list->currentRow());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            shown = button->text();
        else if (auto* tree = qobject_cast<QTreeWidget*>(w))
            shown = tree->currentItem() ? tree->currentItem()->text(0) : QStringLiteral("-");
        // The shown text comes last because it may contain spaces, and simplified() turns line
        // breaks into spaces so that each widget keeps to one line. A focused button could read
        // "QPushButton okButton 100 200 80 24 focus OK".
        out << w->metaObject()->className() << ' '
            << (w->objectName().isEmpty() ? QStringLiteral("-") : w->objectName()) << ' ' << at.x() << ' '
            << at.y() << ' ' << w->width() << ' ' << w->height() << ' '
            << (w->hasFocus() ? QStringLiteral("focus") : QStringLiteral("-")) << ' ' << shown.simplified()
            << '\n';
    }
    out.flush();
    file.close();
    // QFile::rename does not replace an existing file, so the old map has to go first.
    QFile::remove(path);
    file.rename(path);
}

} // namespace

void StandaloneHostApplication::answerWindowForTests() {
    // Tests without a way to press a button: "ok", "cancel" or "close" once
    // the preview has been drawn (or after a few seconds at most), with a
    // picture of the window first when one is asked for.
    const QString answer = qEnvironmentVariable("LUSTRANE_TEST_WINDOW_ANSWER");
    const QString map = qEnvironmentVariable("LUSTRANE_TEST_WINDOW_MAP");
    if ((answer.isEmpty() && map.isEmpty()) || !m_window)
        return;
    // The timer belongs to the window and ends with it. The lambda outlives this call, so it holds
    // everything by value: a shared clock that is already running and a QPointer that turns null
    // once the window is destroyed.
    auto* timer = new QTimer(m_window.get());
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QPointer<QMainWindow> window = m_window.get();
    connect(timer, &QTimer::timeout, this, [timer, waited, window, answer] {
        // Stays false if the window has no isPreviewDone, and then only the time limit ends the
        // wait. With a tick each 200 ms, a preview finished after 1300 ms is noticed at about 1400
        // ms; one that never finishes is given up at the first tick from 20000 ms on.
        bool done = false;
        if (window)
            QMetaObject::invokeMethod(window, "isPreviewDone", Q_RETURN_ARG(bool, done));
        if (window && !done && waited->elapsed() < 20000)
            return;
        // Stopped before anything else happens, so the answer is given once.
        timer->stop();
        if (!window)
            return;
        // Tests that drive the window with a real pointer and keyboard: where its parts are,
        // and again whenever the test has removed the map to learn what the keys did.
        if (answer.isEmpty()) {
            const QString path = qEnvironmentVariable("LUSTRANE_TEST_WINDOW_MAP");
            writeWidgetMap(window, path);
            auto* again = new QTimer(window);
            connect(again, &QTimer::timeout, window, [window, path] {
                // A window on its way out (OK or Cancel pressed) writes none: a test sees at
                // once that a key closed it.
                bool closing = false;
                // A window without isClosing leaves this false and keeps getting its map written.
                QMetaObject::invokeMethod(window, "isClosing", Q_RETURN_ARG(bool, closing));
                if (!closing && !QFile::exists(path))
                    writeWidgetMap(window, path);
            });
            again->start(50);
            return;
        }
        const QString picture = qEnvironmentVariable("LUSTRANE_TEST_WINDOW_PICTURE");
        if (!picture.isEmpty())
            window->grab().save(picture);
        // Queued, so the window closes after this handler has returned; a direct call could
        // destroy the window, and the timer it owns, while the timer's signal is still being
        // delivered. Any answer other than "ok" and "cancel" closes the window.
        if (answer == QLatin1String("ok"))
            QMetaObject::invokeMethod(window, "OnOk", Qt::QueuedConnection);
        else if (answer == QLatin1String("cancel"))
            QMetaObject::invokeMethod(window, "OnCancel", Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    });
    timer->start(200);
}

void StandaloneHostApplication::RenderFilesToHost(const QList<int>& imageIDs) {
    IHostAdapter* adapter = m_serverAdapter.get();
    // The same object serves as adapter and as progress receiver, so this casts across to its
    // other base. A null adapter gives a null result, and an adapter without that base renders
    // nothing.
    auto* progress = dynamic_cast<ProgressAbortDelegate*>(adapter);
    if (!adapter || !progress)
        return;
    RemoteRenderDelegate delegate(progress, QString(), QString());
    Renderer renderer(adapter);
    const VTResult result = renderer.renderToHost(&delegate, imageIDs);
    // Sent whatever the result is, so the host also hears of a render that failed or was stopped.
    adapter->onFinishedRendering(adapter->currentImageIndex(), result);
}

void StandaloneHostApplication::RunUI() {
    if (!hasMainWindowFactory()) {
        fail(2, QStringLiteral("The filter window is not available in this build; render files with "
                               "lustrane7 -no-ui -s:SETTING FILE..."));
        return;
    }
    // Without a display the window would be drawn where nobody sees it.
    const QString platform = platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        fail(2, QStringLiteral("No display to show the filter window on; render files without one with "
                               "lustrane7 -no-ui -s:SETTING FILE..."));
        return;
    }
    auto* general = dynamic_cast<GeneralFilter*>(m_filter);
    if (!general || !m_adapter) {
        fail(1, generalErrorMessage());
        return;
    }
    // Applied before the window is created, so the window opens on the chosen setting. On failure
    // the message and the exit status have already been given, and returning is all that is left.
    if (m_commandLine.hasSetting() && !applyCommandLineSetting(*general))
        return;
    StandaloneHostAdapter* adapter = m_adapter.get();
    connect(this, &StandaloneHostApplication::filterDialogAccepted, adapter, &StandaloneHostAdapter::onOK);
    connect(this, &StandaloneHostApplication::filterDialogCanceled, adapter,
            &StandaloneHostAdapter::onCancel);
    connect(adapter, &IHostAdapter::exitApplication, this, [this] { exit(0); });
    connect(adapter, &IHostAdapter::RenderFiles, this, [this](const QList<int>& ids) {
        // The render runs to its end inside this handler. A missing file can then turn success
        // into 1, and a signal, applied last, overrides both.
        exit(statusAfterSignal(statusWithMissingFiles(RenderFilesToDisk(ids))));
    });
    setConsentQuestionAllowed(true);
    if (UsageStatistics* statistics = usageStatistics())
        statistics->startIfEnabled();
    m_window = createMainWindow(nullptr, 0);
    if (!m_window) {
        fail(1, generalErrorMessage());
        return;
    }
    connect(m_window.get(), SIGNAL(mainWindowClosed()), this, SLOT(onMainWindowClose()));
    QMetaObject::invokeMethod(m_window.get(), "InitializeUI");
    m_window->show();
    // Only the map variable counts here; with an answer alone this window waits for the user,
    // whereas the server window looks at both variables.
    if (!qEnvironmentVariableIsEmpty("LUSTRANE_TEST_WINDOW_MAP"))
        answerWindowForTests();
}

void StandaloneHostApplication::onMainWindowClose() {
    // The window marks a cancel by setting the property to a non-zero number. A property that was
    // never set reads as 0 and counts as OK; no window at all counts as a cancel.
    const bool accepted = m_window && m_window->property("closedAsCancel").toInt() == 0;
    // Set before the signals go out, because their slots may end the run and onQuitApp reports
    // this value.
    m_exitPath = accepted ? QStringLiteral("OK") : QStringLiteral("Canceled");
    if (accepted)
        emit filterDialogAccepted();
    else
        emit filterDialogCanceled();
}

void StandaloneHostApplication::releaseSharedObjects() {
    m_handOver.reset();
}

// Qt must not be called from inside a signal handler, so a timer looks at the flag instead, and a
// signal takes effect up to about 100 ms late.
void StandaloneHostApplication::watchTerminationSignals() {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const int signal = terminationSignal();
        // A render under way stops at its next tile and ends the run itself.
        if (signal == 0 || m_renderingFiles)
            return;
        timer->stop();
        m_exitPath = QStringLiteral("Canceled");
        exit(128 + signal);
    });
    timer->start(kSignalPollMs);
}

int StandaloneHostApplication::statusAfterSignal(int status) {
    const int signal = terminationSignal();
    // The signal wins even over a failed render: SIGINT (2) gives 130 and SIGTERM (15) gives 143,
    // as shells report them.
    return signal != 0 ? 128 + signal : status;
}

void StandaloneHostApplication::onQuitApp() {
    // Every orderly end passes here: nothing of ours stays in /dev/shm.
    releaseSharedObjects();
    UsageStatistics* statistics = usageStatistics();
    if (!statistics)
        return;
    // Both pointers are null when the run ended before an adapter was built, for example after the
    // help text. The session then counts as not started and keeps its defaults, but endSession is
    // still called.
    IHostAdapter* adapter = m_serverAdapter ? m_serverAdapter.get() : m_adapter.get();
    SessionEnd session;
    session.started = adapter && adapter->isSessionStarted();
    if (session.started) {
        session.hostVersion = adapter->hostNameAndVersion();
        session.launchedAs = m_launchedAs;
        // Whole seconds, rounded down: 59999 ms gives 59.
        session.lengthSeconds = m_sessionClock.elapsed() / 1000;
        session.inSmartLayer = adapter->isInSmartLayer();
        session.playedBackInAction = adapter->isPlayingAction();
        session.exitPath = m_exitPath;
    }
    statistics->endSession(session);
}

void StandaloneHostApplication::startAsStandAlone() {
    m_launchedAs = m_commandLine.noUI() ? QStringLiteral("CommandLine") : QStringLiteral("Standalone");
    // Set before any file is added, so the very first image is already read by this rule.
    ImageIO::setTagUntaggedAsSrgb(QSettings().value(prefs::ForceSRGBDefaultColorSpace, false).toBool());
    m_adapter = std::make_unique<StandaloneHostAdapter>();
    m_filter = createGeneralFilter(m_adapter.get(), 0);
    auto* general = dynamic_cast<GeneralFilter*>(m_filter);
    if (!general) {
        fail(1, generalErrorMessage());
        return;
    }
    installReflectionMapFolders(*general);

    for (const QString& missing : m_commandLine.missingFiles())
        printError(QString("No such file or folder: '%1'").arg(missing));
    for (const QString& folder : m_commandLine.foldersWithoutImages())
        printError(QString("The folder '%1' holds no JPEG or TIFF file.").arg(folder));

    if (!m_commandLine.noUI()) {
        watchTerminationSignals();
        // Interactive: a second launch hands its files to the running instance, which takes
        // them however it was started. A launch with a setting of its own keeps its files in
        // a window of its own when another one runs.
        m_handOver = std::make_unique<SingleInstanceHandOver>(applicationTitle());
        const QStringList handed = m_commandLine.hasSetting() ? QStringList() : m_commandLine.files();
        // True means that another instance is running. A launch of two files without a setting
        // then reports them as handed over and exits with 0 before adding them to its own adapter.
        if (m_handOver->handOverOrBecomeInstance(handed)) {
            if (m_commandLine.hasSetting()) {
                // Dropped, so the test below finds nothing to connect and this window receives no
                // files from later launches.
                m_handOver.reset();
            } else {
                printError(m_handOver->handOverMessage(applicationTitle(), m_commandLine.files().size()));
                exit(0);
                return;
            }
        }
        if (m_handOver)
            connect(m_handOver.get(), &SingleInstanceHandOver::filesReceived, m_adapter.get(),
                    &StandaloneHostAdapter::addFiles);
        m_adapter->addFiles(m_commandLine.files());
        RunUI();
        return;
    }

    if (!applyCommandLineSetting(*general))
        return;
    m_adapter->addFiles(m_commandLine.files());
    // The renderer works with each image's own settings, so the one setting from the command line
    // is given to every image before the render starts.
    for (int id : m_adapter->imageIDs())
        m_adapter->setImageSettings(id, general->currentParameters());
    exit(statusAfterSignal(statusWithMissingFiles(RenderFilesToDisk(m_adapter->imageIDs()))));
}

// Both ways to fail call fail() with status 3, so a caller that gets false only has to return. The
// reason for a refusal is looked up only after applying has failed.
bool StandaloneHostApplication::applyCommandLineSetting(GeneralFilter& general) {
    if (applySettingByName(general, m_commandLine.settingName()))
        return true;
    // A preset of that name that is there but cannot be used says why, as the window's notice does.
    const QString refusal = presetRefusalFor(general, m_commandLine.settingName());
    if (!refusal.isEmpty()) {
        fail(3, refusal);
        return false;
    }
    fail(3, QString("No setting named '%1': give a preset as \"Category, Name\" or \"Name\", "
                    "or an effect's name.")
                .arg(m_commandLine.settingName()));
    return false;
}

int StandaloneHostApplication::statusWithMissingFiles(int status) const {
    // Only success is changed: 0 with a missing file becomes 1, while a status that is already
    // non-zero stays as it is.
    return status == 0 && !m_commandLine.missingFiles().isEmpty() ? 1 : status;
}

int StandaloneHostApplication::RenderFilesToDisk(const QList<int>& imageIDs) {
    Renderer renderer;
    if (!m_commandLine.noUI()) {
        StandAloneProgressAbort dialog(activeWindow());
        // A signal stops the render at its next tile, as the dialog's Cancel does.
        QTimer signalWatch;
        connect(&signalWatch, &QTimer::timeout, &dialog, [&dialog] {
            if (terminationSignal() != 0)
                dialog.reject();
        });
        signalWatch.start(kSignalPollMs);
        // The timer of watchTerminationSignals can fire while the dialog handles events; this flag
        // makes it leave the signal to the render, whose caller adds 128 to it afterwards.
        m_renderingFiles = true;
        const VTResult result = renderFilesBehindDialog(renderer, dialog, m_adapter.get(), imageIDs);
        m_renderingFiles = false;
        return result == kResultDone ? 0 : 1;
    }
    // Progress goes to standard error, which leaves standard output free, and is flushed each time
    // because a progress line may not end in a newline. This path sets up no timer; it hands over
    // terminationSignal itself to be asked for the flag.
    TerminalProgress terminal(
        [](const QByteArray& text) {
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
            std::fflush(stderr);
        },
        standardErrorIsTerminal(), &terminationSignal);
    auto* general = dynamic_cast<GeneralFilter*>(m_filter);
    // The lambdas below hold shared pointers, so the filter lives as long as the delegate. Without
    // a filter the display name is empty, and without a LustraneFilter no effect counts as needing
    // a shape.
    const std::shared_ptr<Filter> filter = general ? general->filter() : nullptr;
    const auto umbrella = std::dynamic_pointer_cast<LustraneFilter>(filter);
    ConsoleRenderDelegate delegate(
        m_adapter.get(), &terminal,
        [filter](const ParameterMap& parameters) {
            return filter ? filter->effectDisplayName(parameters.value(keys::FilterMode).toInt()) : QString();
        },
        makeImageIO(),
        [umbrella](const ParameterMap& parameters) {
            const std::shared_ptr<Filter> effect =
                umbrella ? umbrella->effectFilter(parameters.value(keys::FilterMode).toInt()) : nullptr;
            return effect && (effect->requiresShape() || effect->worksBetterWithShape());
        });
    delegate.countMissingFiles(static_cast<int>(m_commandLine.missingFiles().size()));
    const VTResult result = renderer.renderToDisk(&delegate, imageIDs);
    // Every result other than 0 becomes 1, which keeps a render's failure apart from the statuses
    // 2 and 3 given by fail().
    return result == 0 ? 0 : 1;
}

} // namespace lustrane
