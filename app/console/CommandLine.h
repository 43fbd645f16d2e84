#pragma once

#include <QString>
#include <QStringList>

namespace lustrane {

// What the program was asked to do on its command line:
//   -f:FILE       a file to render (also any plain argument that is a file)
//   -s:NAME       the setting to render with
//   -no-ui        render at once, without a window
//   -server:KEY   serve a host plug-in over the link named KEY
//   -clientpid:N  the host plug-in's process id
// Plain folders stand for the JPEG and TIFF files directly inside them.
// Option names are matched without regard to case.
class CommandLine {
public:
    // arguments without the program name.
    static CommandLine parse(const QStringList& arguments);

    bool isRefused() const { return !m_error.isEmpty(); }
    // --help, -h or -help: the usage on standard output, nothing else done.
    bool wantsHelp() const { return m_help; }
    // The refusal names what was wrong with what was given, not how to call the
    // program: no usage after it.
    bool refusalNeedsUsage() const { return m_errorNeedsUsage; }
    // Why the command line was refused, for stderr.
    QString error() const { return m_error; }

    QStringList files() const { return m_files; }
    // Paths that were given but do not exist.
    QStringList missingFiles() const { return m_missing; }
    // Given folders that hold no JPEG or TIFF file.
    QStringList foldersWithoutImages() const { return m_emptyFolders; }
    // Files inside given folders that are not JPEG or TIFF files.
    QStringList passedOverFiles() const { return m_passedOver; }
    // Links inside a given folder whose target does not exist.
    QStringList brokenLinks() const { return m_brokenLinks; }
    QString settingName() const { return m_setting; }
    bool hasSetting() const { return !m_setting.isEmpty(); }
    bool noUI() const { return m_noUI; }
    bool isServer() const { return m_hasServer || m_hasClientPid; }
    QString serverName() const { return m_server; }
    qint64 clientPid() const { return m_clientPid; }

    static QString usage();
    static bool isHelpOption(const QString& argument);

private:
    void addPath(const QString& path);

    QStringList m_files;
    QStringList m_missing;
    QStringList m_emptyFolders;
    QStringList m_passedOver;
    QStringList m_brokenLinks;
    QString m_setting;
    bool m_noUI = false;
    bool m_hasServer = false;
    bool m_hasClientPid = false;
    QString m_server;
    qint64 m_clientPid = 0;
    QString m_error;
    bool m_errorNeedsUsage = true;
    bool m_help = false;
};

} // namespace lustrane
