#include "app/SingleInstanceHandOver.h"

#include "platform/NamedMutex.h"
#include "platform/NamedSharedMemory.h"

#include <cstring>

#include <unistd.h>

namespace lustrane {

namespace {

void put32(QByteArray& b, quint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); }

quint32 get32(const char* p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

SingleInstanceHandOver::SingleInstanceHandOver(const QString& applicationName, QObject* parent)
    : QObject(parent), m_name(applicationName + QString(" %1").arg(getuid())) {
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SingleInstanceHandOver::check);
}

SingleInstanceHandOver::~SingleInstanceHandOver() = default;

QByteArray SingleInstanceHandOver::encode(const QStringList& files, int capacity) {
    QByteArray entries;
    for (const QString& f : files) {
        const QByteArray utf8 = f.toUtf8();
        // Paths that no longer fit are dropped rather than cut.
        if (4 + entries.size() + 4 + utf8.size() > capacity)
            break;
        put32(entries, quint32(utf8.size()));
        entries.append(utf8);
    }
    QByteArray block;
    put32(block, quint32(entries.size()));
    block.append(entries);
    return block;
}

QStringList SingleInstanceHandOver::decode(const QByteArray& block) {
    QStringList files;
    if (block.size() < 4)
        return files;
    const quint32 used = get32(block.constData());
    if (used > quint32(block.size() - 4))
        return files;
    const char* p = block.constData() + 4;
    const char* end = p + used;
    while (end - p >= 4) {
        const quint32 n = get32(p);
        p += 4;
        if (n > quint32(end - p))
            break;
        files << QString::fromUtf8(p, int(n));
        p += n;
    }
    return files;
}

bool SingleInstanceHandOver::handOverOrBecomeInstance(const QStringList& files) {
    const std::string name = m_name.toStdString();
    m_lock = platform::NamedMutex::createOrOpen(name + " lock");
    m_block = platform::NamedSharedMemory::createOrOpen(name, kBlockSize);
    if (!m_lock || !m_block || m_block->size() < 4) {
        m_block.reset();
        return false;
    }
    if (m_block->created()) {
        m_timer.start();
        return false;
    }
    {
        platform::NamedMutexLocker locker(*m_lock);
        const int capacity = int(m_block->size());
        QStringList all = decode(QByteArray::fromRawData(reinterpret_cast<const char*>(m_block->data()), capacity));
        all << files;
        const QByteArray block = encode(all, capacity);
        std::memcpy(m_block->data(), block.constData(), size_t(block.size()));
    }
    m_block.reset();
    return true;
}

QStringList SingleInstanceHandOver::takeFiles() {
    if (!m_block || !m_lock)
        return {};
    platform::NamedMutexLocker locker(*m_lock);
    const QStringList files =
        decode(QByteArray::fromRawData(reinterpret_cast<const char*>(m_block->data()), int(m_block->size())));
    std::memset(m_block->data(), 0, 4);
    return files;
}

void SingleInstanceHandOver::check() {
    const QStringList files = takeFiles();
    if (!files.isEmpty())
        emit filesReceived(files);
}

} // namespace lustrane
