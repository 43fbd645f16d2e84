/*
 * Lets a second launch pass its file paths to the first through a shared memory block guarded by a
 * named lock. handOverOrBecomeInstance() settles the role: the process that created the block
 * keeps it and starts the timer, while a later one appends its paths and lets go of the block. In
 * the running instance check() then drains the list through takeFiles() and emits filesReceived(),
 * which needs an event loop. encode() and decode() are the two halves of the list format and must
 * change together.
 */
#include "app/SingleInstanceHandOver.h"

#include "platform/NamedMutex.h"
#include "platform/NamedSharedMemory.h"
#include "platform/Process.h"

#include <QFile>

#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace lustrane {

namespace {

void put32(QByteArray& b, quint32 v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
}

// Copied rather than dereferenced because lengths fall on unaligned offsets: after a first path of
// 5 bytes the next length starts at 4 + 4 + 5 = 13.
quint32 get32(const char* p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

SingleInstanceHandOver::SingleInstanceHandOver(const QString& applicationName, QObject* parent)
    : SingleInstanceHandOver(applicationName, currentDisplay(), parent) {}

SingleInstanceHandOver::SingleInstanceHandOver(const QString& applicationName, const QString& display,
                                               QObject* parent)
    : QObject(parent), m_display(display), m_name(blockName(applicationName, getuid(), display)) {
    // The timer is set up here but starts once this process owns the block, so a launch that hands
    // over never polls.
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SingleInstanceHandOver::check);
}

QString SingleInstanceHandOver::displayOf(const QByteArray& x11Display, const QByteArray& waylandDisplay) {
    const QString x = QString::fromLocal8Bit(x11Display).trimmed();
    if (!x.isEmpty()) {
        // The last colon parts the host from the number: "localhost:10.0" gives "localhost" and
        // "10.0", which is cut to "10" at the dot.
        const int colon = x.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return x;
        QString host = x.left(colon);
        QString number = x.mid(colon + 1);
        if (const int dot = number.indexOf(QLatin1Char('.')); dot >= 0)
            number.truncate(dot);
        // "unix:0" is the local socket, the same server as ":0".
        if (host == QLatin1String("unix"))
            host.clear();
        return host + QLatin1Char(':') + number;
    }
    const QString wayland = QString::fromLocal8Bit(waylandDisplay).trimmed();
    if (!wayland.isEmpty())
        return QStringLiteral("wayland:") + wayland;
    return QString();
}

QString SingleInstanceHandOver::currentDisplay() {
    return displayOf(qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
}

QString SingleInstanceHandOver::blockName(const QString& applicationName, quint32 userId,
                                          const QString& display) {
    return QStringLiteral("%1 %2 %3").arg(applicationName).arg(userId).arg(display);
}

QString SingleInstanceHandOver::handOverMessage(const QString& productName, int fileCount) const {
    const QString where = m_display.isEmpty() ? QStringLiteral("without a display")
                                              : QStringLiteral("on display %1").arg(m_display);
    const QString files = fileCount == 0   ? QStringLiteral("no files")
                          : fileCount == 1 ? QStringLiteral("1 file")
                                           : QStringLiteral("%1 files").arg(fileCount);
    return QStringLiteral("%1 is already open %2 (process %3): handed %4 over to its window.")
        .arg(productName, where)
        .arg(m_runningInstance)
        .arg(files);
}

// Defined here because the header merely forward-declares the types that the two unique_ptr
// members delete.
SingleInstanceHandOver::~SingleInstanceHandOver() = default;

QByteArray SingleInstanceHandOver::encode(const QStringList& files, int capacity) {
    QByteArray entries;
    // The capacity includes the list's own 4-byte count: with 20, two 4-byte names fill it (4 + 8
    // + 8) and a third ends the loop, along with whatever follows it.
    for (const QString& f : files) {
        // The name's own bytes: one that is not UTF-8 would come out with '?' in it and
        // name no file.
        const QByteArray bytes = QFile::encodeName(f);
        // Paths that no longer fit are dropped rather than cut.
        if (4 + entries.size() + 4 + bytes.size() > capacity)
            break;
        put32(entries, quint32(bytes.size()));
        entries.append(bytes);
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
        // A length that runs past the used bytes ends the loop; the paths decoded before it are
        // kept.
        if (n > quint32(end - p))
            break;
        files << QFile::decodeName(QByteArray(p, int(n)));
        p += n;
    }
    return files;
}

bool SingleInstanceHandOver::handOverOrBecomeInstance(const QStringList& files) {
    const std::string name = m_name.toStdString();
    m_lock = platform::NamedMutex::createOrOpen(name + " lock");
    const quint32 self = quint32(platform::currentProcessId());
    m_block = platform::NamedSharedMemory::createOrOpen(
        name, kBlockSize, [self](std::uint8_t* data) { std::memcpy(data, &self, 4); });
    // The block must hold at least the process id and the count of an empty list. On failure it is
    // dropped, so takeFiles() returns nothing and the timer stays off.
    if (!m_lock || !m_block || m_block->size() < kListOffset + 4 || !m_block->intact()) {
        m_block.reset();
        return false;
    }
    if (m_block->created()) {
        m_runningInstance = self;
        m_timer.start();
        return false;
    }
    {
        platform::NamedMutexLocker locker(*m_lock);
        if (!m_block->intact()) {
            m_block.reset();
            return false;
        }
        m_runningInstance = get32(reinterpret_cast<const char*>(m_block->data()));
        char* list = reinterpret_cast<char*>(m_block->data()) + kListOffset;
        const int capacity = int(m_block->size()) - kListOffset;
        // Paths still waiting go first, so when space runs out it is the new ones that are
        // dropped. decode() makes its own strings, which lets the list be overwritten below.
        QStringList all = decode(QByteArray::fromRawData(list, capacity));
        all << files;
        const QByteArray block = encode(all, capacity);
        std::memcpy(list, block.constData(), size_t(block.size()));
    }
    m_block.reset();
    return true;
}

QStringList SingleInstanceHandOver::takeFiles() {
    if (!m_block || !m_lock)
        return {};
    platform::NamedMutexLocker locker(*m_lock);
    if (!m_block->intact())
        return {};
    char* list = reinterpret_cast<char*>(m_block->data()) + kListOffset;
    const QStringList files = decode(QByteArray::fromRawData(list, int(m_block->size()) - kListOffset));
    // A zero count is enough to empty the list. It is written under the same lock as the read, or
    // paths added in between would be lost.
    std::memset(list, 0, 4);
    return files;
}

void SingleInstanceHandOver::check() {
    const QStringList files = takeFiles();
    if (!files.isEmpty())
        emit filesReceived(files);
}

} // namespace lustrane
