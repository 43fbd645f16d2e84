#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace lustrane {

namespace platform {
class NamedMutex;
class NamedSharedMemory;
} // namespace platform

// Hands the files of a second interactive launch to the instance already
// running for the same user on the same display. The running instance owns a
// 1 MiB shared block named from the application name, the user and the display
// (shared objects are machine-wide here, and a window on another display or in
// another session must never receive them), which a later launch fills with
// its file paths; the instance empties it every second. The block is locked
// around every read and write.
//
// Layout: the running instance's process id (32 bits) at 0, then the list: a
// 32-bit byte count, then that many bytes of entries, each a 32-bit length and
// that many bytes of one path, as the file system names it.
class SingleInstanceHandOver : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockSize = 1 << 20;
    static constexpr int kListOffset = 4;
    static constexpr int kCheckIntervalMs = 1000;

    // On the display this process was started on.
    explicit SingleInstanceHandOver(const QString& applicationName, QObject* parent = nullptr);
    SingleInstanceHandOver(const QString& applicationName, const QString& display, QObject* parent = nullptr);
    ~SingleInstanceHandOver() override;

    // The display a window of this process shows on, as the key names it: the X display
    // without its screen (":0.1" and "unix:0" are ":0"), else "wayland:" and the Wayland
    // socket, else empty.
    static QString displayOf(const QByteArray& x11Display, const QByteArray& waylandDisplay);
    static QString currentDisplay();
    // The name of the shared block and lock for an application, user and display.
    static QString blockName(const QString& applicationName, quint32 userId, const QString& display);

    // True when another instance runs: files were added to its block and this
    // process should quit. False when this process is now the running
    // instance and checks the block every second; also false when the block
    // cannot be had at all (the program then runs on its own).
    bool handOverOrBecomeInstance(const QStringList& files);

    // The files waiting in the block, which is emptied (running instance only).
    QStringList takeFiles();

    QString display() const { return m_display; }
    // After a hand-over: the process id of the instance that took the files.
    qint64 runningInstance() const { return m_runningInstance; }
    // After a hand-over: the line that tells the user where the files went.
    QString handOverMessage(const QString& productName, int fileCount) const;

    static QByteArray encode(const QStringList& files, int capacity);
    static QStringList decode(const QByteArray& block);

signals:
    void filesReceived(const QStringList& files);

private slots:
    void check();

private:
    QString m_display;
    QString m_name;
    std::unique_ptr<platform::NamedSharedMemory> m_block;
    std::unique_ptr<platform::NamedMutex> m_lock;
    QTimer m_timer;
    qint64 m_runningInstance = 0;
};

} // namespace lustrane
