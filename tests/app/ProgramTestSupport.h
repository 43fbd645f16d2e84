#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lustrane::test {

struct ProgramRun {
    int status = -1;
    QString errors;
    QByteArray output;
};

// The environment of a run as a user without a display has it, with settings,
// user presets and shared data all inside home.
inline QProcessEnvironment programEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("LUSTRANE_APPDATA", home + "/appdata");
    // Qt's off-screen platform keeps its screen objects to the end; that is
    // not ours to report.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

// The outcome of a finished process; status -1 when it did not exit normally.
inline ProgramRun finishedRun(QProcess& p) {
    ProgramRun run;
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    run.output = p.readAllStandardOutput();
    return run;
}

inline ProgramRun runProgram(const QStringList& arguments, const QString& home) {
    QProcess p;
    p.setProcessEnvironment(programEnvironment(home));
    p.start(LUSTRANE_PROGRAM, arguments);
    if (!p.waitForFinished(120000))
        return {};
    return finishedRun(p);
}

inline QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

inline QString copySample(const QTemporaryDir& dir, const char* name, const QString& as = QString()) {
    const QString target = dir.filePath(as.isEmpty() ? QString::fromLatin1(name) : as);
    QFile::copy(QString(LUSTRANE_SOURCE_DIR "/resources/samples/") + name, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace lustrane::test
