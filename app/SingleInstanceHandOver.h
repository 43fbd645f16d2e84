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
// running. The running instance owns a 1 MiB shared block named from the
// application name (and the user, as shared objects are machine-wide here),
// which a later launch fills with its file paths; the instance empties it
// every second. The block is locked around every read and write.
//
// Layout: a 32-bit byte count at 0, then that many bytes of entries, each a
// 32-bit length and that many UTF-8 bytes of one path.
class SingleInstanceHandOver : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockSize = 1 << 20;
    static constexpr int kCheckIntervalMs = 1000;

    explicit SingleInstanceHandOver(const QString& applicationName, QObject* parent = nullptr);
    ~SingleInstanceHandOver() override;

    // True when another instance runs: files were added to its block and this
    // process should quit. False when this process is now the running
    // instance and checks the block every second; also false when the block
    // cannot be had at all (the program then runs on its own).
    bool handOverOrBecomeInstance(const QStringList& files);

    // The files waiting in the block, which is emptied (running instance only).
    QStringList takeFiles();

    static QByteArray encode(const QStringList& files, int capacity);
    static QStringList decode(const QByteArray& block);

signals:
    void filesReceived(const QStringList& files);

private slots:
    void check();

private:
    QString m_name;
    std::unique_ptr<platform::NamedSharedMemory> m_block;
    std::unique_ptr<platform::NamedMutex> m_lock;
    QTimer m_timer;
};

} // namespace lustrane
