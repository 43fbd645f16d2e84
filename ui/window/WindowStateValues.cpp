/*
 * Decodes the pieces of a saved window state and checks each one before handing it out. The
 * decoders stream the fields in, then test the stream's status together with the ranges, and give
 * an empty optional at the first mismatch. screenArrangement reads the count and rectangles that
 * writeScreenArrangement puts down, so the two must change together.
 */
#include "ui/window/WindowStateValues.h"

#include <QDataStream>

namespace lustrane {

namespace {

constexpr qint32 kSplitterMagic = 0xff;

bool saneRect(const QRect& rect) {
    // The edges first: width and height of far-apart edges overflow an int.
    constexpr int limit = kMaxPaneSize * 4;
    for (int edge : {rect.left(), rect.top(), rect.right(), rect.bottom()})
        if (edge < -limit || edge > limit)
            return false;
    // Valid means left <= right and top <= bottom, so a rectangle without width or height is
    // refused here.
    return rect.isValid();
}

} // namespace

std::optional<QList<int>> splitterSizes(const QByteArray& state, int panes) {
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 magic = 0, version = -1;
    quint32 count = 0;
    in >> magic >> version >> count;
    // The count must equal panes before the loop starts, so a damaged count never decides how many
    // sizes are read.
    if (in.status() != QDataStream::Ok || magic != kSplitterMagic || version < 0 || version > 1 ||
        count != quint32(panes))
        return std::nullopt;
    QList<int> sizes;
    qint64 total = 0;
    for (quint32 i = 0; i < count; ++i) {
        qint32 size = -1;
        in >> size;
        if (in.status() != QDataStream::Ok || size < 0 || size > kMaxPaneSize)
            return std::nullopt;
        sizes.append(size);
        total += size;
    }
    if (total == 0)
        return std::nullopt;
    return sizes;
}

std::optional<QList<QRect>> screenArrangement(const QByteArray& stored) {
    QDataStream in(stored);
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 1 || count > kMaxScreens)
        return std::nullopt;
    QList<QRect> screens;
    for (int i = 0; i < count; ++i) {
        QRect rect;
        in >> rect;
        if (in.status() != QDataStream::Ok || !saneRect(rect))
            return std::nullopt;
        screens.append(rect);
    }
    return screens;
}

QByteArray writeScreenArrangement(const QList<QRect>& screens) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(screens.size());
    for (const QRect& rect : screens)
        out << rect;
    return bytes;
}

std::optional<QRect> storedWindowGeometry(const QByteArray& state) {
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    in >> magic >> major >> minor >> frame >> normal;
    // Only the normal rectangle is checked; the frame is read just to move the stream past it.
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1 || !saneRect(normal))
        return std::nullopt;
    return normal;
}

int storedInt(const QVariant& value, int low, int high, int fallback) {
    bool ok = false;
    // Read as 64 bits so that a large number is compared as it stands: 4294967296 gives the
    // fallback instead of wrapping to 0.
    const qlonglong number = value.toLongLong(&ok);
    return ok && number >= low && number <= high ? int(number) : fallback;
}

int storedPageIndex(const QVariant& stored, const QStringList& titles) {
    // A missing entry is an invalid variant and leaves here too.
    if (stored.userType() != QMetaType::QString)
        return -1;
    const QString title = stored.toString();
    return title.isEmpty() ? -1 : titles.indexOf(title);
}

} // namespace lustrane
