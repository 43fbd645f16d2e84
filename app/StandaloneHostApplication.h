#pragma once

#include "app/BaseGraphicsApplication.h"
#include "app/console/CommandLine.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>
#include <memory>

namespace lustrane {

class GeneralFilter;
class IGeneralFilter;
class IHostAdapter;
class SingleInstanceHandOver;
class StandaloneHostAdapter;

// The filter program: reads its command line, then serves a host plug-in
// (server mode) or works on image files on its own (standalone).
class StandaloneHostApplication : public BaseGraphicsApplication {
    Q_OBJECT
public:
    StandaloneHostApplication(int& argc, char** argv);
    ~StandaloneHostApplication() override;

    // The top-level message for an exception that leaves the event loop.
    static QString generalErrorMessage();

    StandaloneHostAdapter* hostAdapter() const { return m_adapter.get(); }

    // Builds the host adapter of server mode (key, host process id); may
    // throw. The program installs it: the host link lies above this folder.
    using ServerAdapterFactory = std::function<std::unique_ptr<IHostAdapter>(const QString&, qint64)>;
    static void setServerAdapterFactory(ServerAdapterFactory factory);

    // An exception that leaves an event handler ends the program with the
    // general error message.
    bool notify(QObject* receiver, QEvent* event) override;

public slots:
    // Reads the command line and starts the run (called once the event loop runs).
    void start();
    void startAsStandAlone();
    void startAsServer();
    // Renders the images with their own settings and writes each back to its
    // file; returns 0 when every one was rendered and saved.
    int RenderFilesToDisk(const QList<int>& imageIDs);
    // Renders the images for the host plug-in and reports the result to it.
    void RenderFilesToHost(const QList<int>& imageIDs);
    void RunUI();
    // Server mode: the filter window over the host's image; its OK or Cancel goes to the plug-in.
    void showServerWindow();
    // The filter window closed: OK renders the files, anything else cancels.
    void onMainWindowClose();
    // The quit step: the run's shared objects go, then the session's usage statistics and
    // their last sending.
    void onQuitApp();
    // Removes the shared objects this run owns (the hand-over block and its lock); every end
    // of the run calls it, and calling it again does nothing.
    void releaseSharedObjects();

signals:
    void filterDialogAccepted();
    void filterDialogCanceled();

private:
    void fail(int status, const QString& message);
    void answerWindowForTests();
    // The window's run: SIGTERM, SIGINT or SIGHUP ends it as Cancel does, with 128 + the signal.
    void watchTerminationSignals();
    // 128 + the signal when one came, else status.
    static int statusAfterSignal(int status);
    // Applies the command line's setting; when there is none by that name, fails with status 3.
    bool applyCommandLineSetting(GeneralFilter& general);
    // A render's exit status, 1 at least when a file named on the command line was missing.
    int statusWithMissingFiles(int status) const;

    CommandLine m_commandLine;
    std::unique_ptr<StandaloneHostAdapter> m_adapter;
    IGeneralFilter* m_filter = nullptr;
    std::unique_ptr<SingleInstanceHandOver> m_handOver;
    std::unique_ptr<IHostAdapter> m_serverAdapter;
    std::shared_ptr<QMainWindow> m_window;
    QElapsedTimer m_sessionClock;
    QString m_launchedAs;
    QString m_exitPath = QStringLiteral("Exited");
    bool m_renderingFiles = false;
};

} // namespace lustrane
