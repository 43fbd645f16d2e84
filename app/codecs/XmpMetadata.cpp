/*
 * Moves orientation, creator tool and resolution between XMP packets and ImageFileInfo through the
 * exempi library. Reading fills in only the values that are present and usable, so the caller's
 * existing values survive otherwise. Building starts from the packet held in the info when it
 * parses, so properties not set here are carried over. Both directions take one shared mutex
 * before initialising or using the toolkit.
 */
#include "app/codecs/XmpMetadata.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <QString>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>
#include <mutex>

namespace lustrane {

namespace {

std::mutex& toolkitMutex() {
    static std::mutex m;
    return m;
}

void ensureToolkit() {
    // The static initialiser makes xmp_init run once per process, on the first call.
    static const bool ready = xmp_init();
    (void)ready;
}

struct XmpDeleter {
    void operator()(_Xmp* x) const { xmp_free(x); }
};
struct XmpStringDeleter {
    void operator()(_XmpString* s) const { xmp_string_free(s); }
};
using XmpHolder = std::unique_ptr<_Xmp, XmpDeleter>;
using XmpStringHolder = std::unique_ptr<_XmpString, XmpStringDeleter>;

bool property(XmpPtr x, const char* ns, const char* name, QString& out) {
    XmpStringHolder s(xmp_string_new());
    uint32_t options = 0;
    // On failure out keeps its old value, so callers that reuse one string must test the result
    // before reading it.
    if (!s || !xmp_get_property(x, ns, name, s.get(), &options))
        return false;
    out = QString::fromUtf8(xmp_string_cstr(s.get()));
    return true;
}

// The toolkit complains on stderr about malformed packets; those are refused
// here first.
bool isWellFormedXml(const QByteArray& packet) {
    QXmlStreamReader reader(packet);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// "300/1" or "72".
double parseRational(const QString& text) {
    const int slash = text.indexOf('/');
    bool ok1 = false, ok2 = true;
    double num = 0, den = 1;
    if (slash < 0) {
        num = text.trimmed().toDouble(&ok1);
    } else {
        num = text.left(slash).trimmed().toDouble(&ok1);
        den = text.mid(slash + 1).trimmed().toDouble(&ok2);
    }
    // The negated comparisons also reject NaN, which a plain den <= 0 would let through. "300/0"
    // gives 0.0, which read() treats as no value.
    if (!ok1 || !ok2 || !(den > 0) || !(num > 0) || !std::isfinite(num / den))
        return 0.0;
    return num / den;
}

// Scales by 10000, rounds, then divides both parts by their greatest common divisor: 300.5 becomes
// 3005000/10000, the divisor is 5000, and the result is "601/2".
QString rationalText(double v) {
    // Resolutions are whole or simple fractions; keep four decimals.
    const long long den = 10000;
    const long long num = std::llround(v * den);
    long long a = num, b = den;
    while (b) {
        const long long t = a % b;
        a = b;
        b = t;
    }
    if (a <= 0)
        a = 1;
    return QString("%1/%2").arg(num / a).arg(den / a);
}

} // namespace

void XmpMetadata::read(const QByteArray& packet, ImageFileInfo& info) {
    if (packet.isEmpty() || !isWellFormedXml(packet))
        return;
    // Declared before the holders, so they are destroyed first and the toolkit objects are freed
    // while the lock is still held.
    std::lock_guard<std::mutex> lock(toolkitMutex());
    ensureToolkit();
    XmpHolder x(xmp_new(packet.constData(), static_cast<size_t>(packet.size())));
    if (!x)
        return;
    QString text;
    if (property(x.get(), NS_TIFF, "Orientation", text)) {
        bool ok = false;
        const int o = text.trimmed().toInt(&ok);
        if (ok && o >= 1 && o <= 8)
            info.orientation = o;
    }
    if (property(x.get(), NS_XAP, "CreatorTool", text) && !text.isEmpty())
        info.creatorTool = text;
    // Resolutions are stored per inch. Unit 3 means per centimetre, so 100 becomes 254; the unit
    // must be known before either resolution is converted.
    double unitToInch = 1.0;
    if (property(x.get(), NS_TIFF, "ResolutionUnit", text) && text.trimmed() == "3")
        unitToInch = 2.54;
    if (property(x.get(), NS_TIFF, "XResolution", text)) {
        const double r = parseRational(text);
        if (r > 0)
            info.xResolution = r * unitToInch;
    }
    if (property(x.get(), NS_TIFF, "YResolution", text)) {
        const double r = parseRational(text);
        if (r > 0)
            info.yResolution = r * unitToInch;
    }
}

QByteArray XmpMetadata::build(const ImageFileInfo& info) {
    std::lock_guard<std::mutex> lock(toolkitMutex());
    ensureToolkit();
    XmpHolder x;
    if (!info.xmpPacket.isEmpty() && isWellFormedXml(info.xmpPacket))
        x.reset(xmp_new(info.xmpPacket.constData(), static_cast<size_t>(info.xmpPacket.size())));
    // Covers an empty or malformed packet as well as one the toolkit refuses.
    if (!x)
        x.reset(xmp_new_empty());
    if (!x)
        return QByteArray();
    xmp_set_property(x.get(), NS_TIFF, "Orientation", QByteArray::number(info.orientation).constData(), 0);
    if (!info.creatorTool.isEmpty())
        xmp_set_property(x.get(), NS_XAP, "CreatorTool", info.creatorTool.toUtf8().constData(), 0);
    if (info.xResolution > 0 && info.yResolution > 0) {
        xmp_set_property(x.get(), NS_TIFF, "XResolution", rationalText(info.xResolution).toUtf8().constData(), 0);
        xmp_set_property(x.get(), NS_TIFF, "YResolution", rationalText(info.yResolution).toUtf8().constData(), 0);
        // Must accompany the per-inch values: a unit of 3 left from the old packet would make the
        // next read multiply by 2.54 again.
        xmp_set_property(x.get(), NS_TIFF, "ResolutionUnit", "2", 0);
    }
    XmpStringHolder s(xmp_string_new());
    if (!s || !xmp_serialize(x.get(), s.get(), XMP_SERIAL_OMITPACKETWRAPPER | XMP_SERIAL_USECOMPACTFORMAT, 0))
        return QByteArray();
    // The QByteArray copies the text, so it outlives the toolkit string released on return.
    return QByteArray(xmp_string_cstr(s.get()));
}

} // namespace lustrane
