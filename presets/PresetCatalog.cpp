/*
 * Builds the sorted list of presets found in a folder and its recently used subfolder, and keeps
 * that list in an XML cache so that a later load need not parse each preset. loadPresetCatalog
 * tries the cache first; when it is refused, the folder is scanned and the cache rewritten. A
 * cache counts only if its text has the exact form of the writer and the size and time of each
 * file still match the disk. Writer and parser therefore have to change together. The functions
 * share no mutable state and pass the catalogue along, which lets a worker thread run them.
 */
#include "presets/PresetCatalog.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "platform/FileListing.h"
#include "presets/PresetFiles.h"
#include "presets/PresetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lustrane {

namespace {

// Raise this when the written form changes, and also when a name, category or effect is derived
// differently: the preset files would still match, and the old values would go on being used.
constexpr int kCacheVersion = 1;
// A cache larger than this is not ours: rebuild instead of parsing it.
constexpr qint64 kMaxCacheBytes = 64 * 1024 * 1024;

// What a listing knows of a file without opening it. Size and modification time, in milliseconds,
// are the evidence that a cached entry still holds.
struct PresetFile {
    QString path;
    bool recentlyUsed = false;
    qint64 size = 0;
    qint64 modified = 0;
};

// The scan and the check of the cache both list through here, so their paths are spelled alike and
// can be compared as strings. The folder is expected in the form absoluteFolder gives.
QVector<PresetFile> listPresetFiles(const QString& folder) {
    QVector<PresetFile> files;
    const auto add = [&files](const QString& dirPath, bool recent) {
        std::vector<platform::ListedFile> listed;
        platform::listFiles(QFile::encodeName(dirPath).toStdString(), ".f1s", listed);
        for (const platform::ListedFile& f : listed)
            files.push_back({dirPath + QLatin1Char('/') + QFile::decodeName(f.name.c_str()), recent, f.size,
                             f.modifiedMs});
    };
    add(folder, false);
    add(folder + QLatin1Char('/') + recentlyUsedFolderName(), true);
    return files;
}

// Case-insensitive order; the same text (neighbours in one category, mostly) costs a memcmp.
int compareFolded(const QString& a, const QString& b) {
    return a == b ? 0 : a.compare(b, Qt::CaseInsensitive);
}

// Sorts by category, then name, then path. The first two ignore case, so "Glow" and "glow" tie;
// the path settles it, and the order does not depend on how the files were listed.
bool entryBefore(const PresetEntry& a, const PresetEntry& b) {
    if (const int c = compareFolded(a.category, b.category))
        return c < 0;
    if (const int c = compareFolded(a.name, b.name))
        return c < 0;
    return a.path < b.path;
}

void sortEntries(QVector<PresetEntry>& entries) {
    // A cache is written sorted: checking costs a third of sorting again.
    if (!std::is_sorted(entries.begin(), entries.end(), entryBefore))
        std::sort(entries.begin(), entries.end(), entryBefore);
}

// The cache stores just the file name; the "recent" flag beside it tells the parser which of the
// two folders to put in front.
QString relativeName(const PresetEntry& entry) {
    return QFileInfo(entry.path).fileName();
}

// Gives one spelling to paths such as "a/../presets/" and "presets", because the cached folder is
// compared as text. Symbolic links are not resolved.
QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF)
// without control characters other than line breaks, as the cache writer leaves them.
bool isCacheText(const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + size;
    while (p < end) {
        // Eight plain ASCII bytes (no high bit, none below 0x20) at a time.
        if (end - p >= 8) {
            // Copied with memcpy because p may be unaligned for a 64-bit read.
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            constexpr std::uint64_t kHigh = 0x8080808080808080ull;
            // Adding 0x60 sets the high bit of a byte from 0x20 up: a space gives 0x80, a line
            // feed only 0x6A. With no high bit in the word, a byte's sum is at most 0xDF, so
            // nothing carries into its neighbour. A word that fails is not refused; its first byte
            // goes through the slow path below and the test is tried again.
            if (((word | (word + 0x6060606060606060ull)) & kHigh) == kHigh && (word & kHigh) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p++;
        if (c < 0x20 && c != '\n')
            return false;
        if (c < 0x80)
            continue;
        int more = 0;
        // lowest is the smallest code point that needs this many bytes, which exposes overlong
        // forms: C0 AF decodes to 0x2F, below 0x80, and is refused.
        unsigned lowest = 0, code = 0;
        if ((c & 0xE0) == 0xC0)
            more = 1, lowest = 0x80, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            more = 2, lowest = 0x800, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            more = 3, lowest = 0x10000, code = c & 0x07;
        else
            return false;
        // Without this, a sequence cut off at the end would be read past the buffer.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            code = (code << 6) | (*p & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

// Reads back exactly the document presetCacheXml writes, attributes in its order. Anything else,
// even well-formed XML of another shape, is refused: the caller then rebuilds from the files.
class CacheText {
public:
    // Keeps pointers into the caller's bytes, which must outlive this object.
    CacheText(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    // Moves on only when the whole text matches, so callers can try one literal after another.
    // attribute and number do not go back after a failure; once one fails, the parse has to be
    // given up.
    bool literal(const char* text) {
        const std::size_t n = std::strlen(text);
        if (std::size_t(m_end - m_p) < n || std::memcmp(m_p, text, n) != 0)
            return false;
        m_p += n;
        return true;
    }
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool atEnd() {
        skipSpace();
        return m_p == m_end;
    }
    // ` name="value"`, the value with its character references resolved.
    bool attribute(const char* name, QString& value) {
        const char* start = m_p;
        skipSpace();
        // An unmoved position means there was no space before the name, which would let two
        // attributes run together.
        if (m_p == start || !literal(name) || !literal("=\""))
            return false;
        // The first quote ends the value, since a quote inside it is written as a reference.
        const char* close = static_cast<const char*>(std::memchr(m_p, '"', std::size_t(m_end - m_p)));
        if (!close)
            return false;
        const bool ok = decode(m_p, close, value);
        m_p = close + 1;
        return ok;
    }
    // ` name="digits"` as QString::number writes them: an optional minus, no leading zero.
    bool number(const char* name, qint64& value) {
        const char* start = m_p;
        skipSpace();
        if (m_p == start || !literal(name) || !literal("=\""))
            return false;
        const bool negative = m_p < m_end && *m_p == '-';
        if (negative)
            ++m_p;
        const char* digits = m_p;
        std::uint64_t magnitude = 0;
        // Nineteen digits always fit in 64 unsigned bits, so the sum cannot wrap before it is
        // compared with INT64_MAX. A twentieth digit stays unread and then fails the test for the
        // closing quote.
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9' && m_p - digits < 19)
            magnitude = magnitude * 10 + std::uint64_t(*m_p++ - '0');
        const std::ptrdiff_t count = m_p - digits;
        // Refuses "", "007" and "-0", forms QString::number does not produce. The limit on the
        // magnitude also makes the negation below free of overflow.
        if (count == 0 || (count > 1 && *digits == '0') || (negative && magnitude == 0) ||
            magnitude > std::uint64_t(INT64_MAX) || !literal("\""))
            return false;
        value = negative ? -qint64(magnitude) : qint64(magnitude);
        return true;
    }

private:
    // A value without an ampersand is converted in one step; others are rebuilt byte by byte.
    // References are resolved once, so "&amp;lt;" becomes the text "&lt;" and not "<".
    static bool decode(const char* p, const char* end, QString& value) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', std::size_t(end - p)));
        if (!amp) {
            // The whole text has no control character but line breaks (see isCacheText).
            if (std::memchr(p, '<', std::size_t(end - p)) || std::memchr(p, '\n', std::size_t(end - p)))
                return false;
            value = QString::fromUtf8(p, int(end - p));
            return true;
        }
        QByteArray bytes;
        bytes.reserve(int(end - p));
        while (p < end) {
            if (*p == '<' || static_cast<unsigned char>(*p) < 0x20)
                return false;
            if (*p != '&') {
                bytes.append(*p++);
                continue;
            }
            const char* semicolon = static_cast<const char*>(std::memchr(p, ';', std::size_t(end - p)));
            if (!semicolon)
                return false;
            const QByteArray name(p + 1, int(semicolon - p - 1));
            p = semicolon + 1;
            if (name == "lt")
                bytes.append('<');
            else if (name == "gt")
                bytes.append('>');
            else if (name == "amp")
                bytes.append('&');
            else if (name == "quot")
                bytes.append('"');
            else if (name == "apos")
                bytes.append('\'');
            else if (!appendReference(name, bytes))
                return false;
        }
        value = QString::fromUtf8(bytes);
        return true;
    }
    // "#10" or "#xA" as UTF-8.
    static bool appendReference(const QByteArray& name, QByteArray& bytes) {
        // Eight characters are enough for the highest code point, "#x10FFFF" or "#1114111".
        if (name.size() < 2 || name.size() > 8 || name[0] != '#')
            return false;
        const bool hex = name[1] == 'x';
        bool ok = false;
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Of the control characters only tab, line feed and carriage return may be written as
        // references, as in XML 1.0. This is how a line break in a description gets through, since
        // a raw one inside a value is refused.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD))
            return false;
        const char32_t c = code;
        bytes.append(QString::fromUcs4(&c, 1).toUtf8());
        return true;
    }

    const char* m_p;
    const char* m_end;
};

} // namespace

// Case counts here, unlike in the sort order, and so do size and time: a file saved again with the
// same content can give an unequal entry.
bool PresetEntry::operator==(const PresetEntry& other) const {
    return path == other.path && name == other.name && category == other.category &&
           description == other.description && effect == other.effect && recentlyUsed == other.recentlyUsed &&
           size == other.size && modified == other.modified;
}

// A folder name on disk, so it is not translated; another text would no longer find the presets
// already stored there.
QString recentlyUsedFolderName() {
    return QStringLiteral("Recently Used");
}

QString presetCacheFileName(bool factory) {
    return factory ? QStringLiteral("factoryCache.xml") : QStringLiteral("userCache.xml");
}

// Reads each listed file. One that cannot be used goes into skipped with its size and time, so the
// cache can account for it and the next load need not try it again until it changes.
PresetCatalog scanPresetFolder(const QString& folder, const QString& language) {
    PresetCatalog catalog;
    catalog.folder = absoluteFolder(folder);
    catalog.language = language;
    for (const PresetFile& file : listPresetFiles(catalog.folder)) {
        if (file.size == 0) {
            catalog.skipped.push_back(
                {file.path, QStringLiteral("the file is empty"), file.size, file.modified});
            continue;
        }
        // A fresh map for each file, so parameters of one preset cannot show up in the next.
        ParameterMap map;
        bool changed = false;
        if (!readPresetFile(file.path, map, changed)) {
            catalog.skipped.push_back(
                {file.path, QStringLiteral("the file is no preset of this version or cannot be read"),
                 file.size, file.modified});
            continue;
        }
        PresetEntry entry;
        entry.path = file.path;
        // The texts are picked for one language, which is why the cache records the language and
        // is refused for another.
        const PresetProperties properties = propertiesOf(map, catalog.language);
        entry.name = properties.name;
        entry.category = properties.category;
        entry.description = properties.description;
        entry.effect = parameterInt(map, keys::FilterMode);
        entry.recentlyUsed = file.recentlyUsed;
        entry.size = file.size;
        entry.modified = file.modified;
        catalog.entries.push_back(entry);
    }
    sortEntries(catalog.entries);
    return catalog;
}

// parseCache expects the attributes in exactly this order. A catalogue without entries or skipped
// files comes out as a single self-closed element, which the parser accepts as well.
QString presetCacheXml(const PresetCatalog& catalog) {
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("presetCache"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(kCacheVersion));
    xml.writeAttribute(QStringLiteral("folder"), catalog.folder);
    xml.writeAttribute(QStringLiteral("language"), catalog.language);
    for (const PresetEntry& entry : catalog.entries) {
        xml.writeStartElement(QStringLiteral("preset"));
        xml.writeAttribute(QStringLiteral("file"), relativeName(entry));
        xml.writeAttribute(QStringLiteral("recent"),
                           entry.recentlyUsed ? QStringLiteral("1") : QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("size"), QString::number(entry.size));
        xml.writeAttribute(QStringLiteral("modified"), QString::number(entry.modified));
        xml.writeAttribute(QStringLiteral("effect"), QString::number(entry.effect));
        xml.writeAttribute(QStringLiteral("name"), entry.name);
        xml.writeAttribute(QStringLiteral("category"), entry.category);
        xml.writeAttribute(QStringLiteral("description"), entry.description);
        xml.writeEndElement();
    }
    for (const SkippedPreset& skipped : catalog.skipped) {
        const QFileInfo info(skipped.path);
        xml.writeStartElement(QStringLiteral("skipped"));
        xml.writeAttribute(QStringLiteral("file"), info.fileName());
        // SkippedPreset has no flag of its own, so the folder of its path decides. This relies on
        // catalog.folder being absolute and cleaned, as the scan leaves it.
        xml.writeAttribute(QStringLiteral("recent"),
                           info.absolutePath() != catalog.folder ? QStringLiteral("1") : QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("size"), QString::number(skipped.size));
        xml.writeAttribute(QStringLiteral("modified"), QString::number(skipped.modified));
        xml.writeAttribute(QStringLiteral("reason"), skipped.reason);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

bool writePresetCache(const QString& cachePath, const PresetCatalog& catalog) {
    if (!QDir().mkpath(QFileInfo(cachePath).absolutePath()))
        return false;
    QSaveFile file(cachePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader never meets
    // half a cache. A failed write makes commit return false, which is why its own result is not
    // looked at here.
    file.write(presetCacheXml(catalog).toUtf8());
    return file.commit();
}

namespace {

// The cache's entries into catalog and, for the check against the folder, what it says of each
// file. False when the text is not a cache of this version, folder and language.
bool parseCache(CacheText& text, const QString& folder, const QString& language, PresetCatalog& catalog,
                QHash<QString, PresetFile>& cached) {
    if (!text.literal("<?xml version=\"1.0\"") ||
        !(text.literal("?>") || text.literal(" encoding=\"UTF-8\"?>")))
        return false;
    text.skipSpace();
    QString version, cachedFolder, cachedLanguage;
    if (!text.literal("<presetCache") || !text.attribute("version", version) ||
        version != QString::number(kCacheVersion) || !text.attribute("folder", cachedFolder) ||
        cachedFolder != folder || !text.attribute("language", cachedLanguage) || cachedLanguage != language)
        return false;
    // The self-closed form of an empty catalogue; nothing but white space may follow.
    if (text.literal("/>"))
        return text.atEnd();
    if (!text.literal(">"))
        return false;
    const QString mainFolder = folder + QLatin1Char('/');
    const QString recentFolder = mainFolder + recentlyUsedFolderName() + QLatin1Char('/');
    for (;;) {
        text.skipSpace();
        if (text.literal("</presetCache>"))
            return text.atEnd();
        // This would match the start of "<presetCache" too, but the attribute that follows must
        // begin with a space, so such an element fails there.
        const bool isPreset = text.literal("<preset");
        if (!isPreset && !text.literal("<skipped"))
            return false;
        QString file, recent;
        PresetFile f;
        if (!text.attribute("file", file) || !text.attribute("recent", recent) ||
            (recent != QLatin1String("0") && recent != QLatin1String("1")) || !text.number("size", f.size) ||
            !text.number("modified", f.modified))
            return false;
        f.recentlyUsed = recent == QLatin1String("1");
        f.path = (f.recentlyUsed ? recentFolder : mainFolder) + file;
        if (isPreset) {
            PresetEntry entry;
            qint64 effect = 0;
            // The range is checked on 64 bits, before the cast below could cut the number.
            if (!text.number("effect", effect) || effect < INT32_MIN || effect > INT32_MAX ||
                !text.attribute("name", entry.name) || !text.attribute("category", entry.category) ||
                !text.attribute("description", entry.description))
                return false;
            entry.path = f.path;
            entry.recentlyUsed = f.recentlyUsed;
            entry.size = f.size;
            entry.modified = f.modified;
            entry.effect = std::int32_t(effect);
            catalog.entries.push_back(std::move(entry));
        } else {
            SkippedPreset skipped{f.path, QString(), f.size, f.modified};
            if (!text.attribute("reason", skipped.reason))
                return false;
            catalog.skipped.push_back(std::move(skipped));
        }
        text.skipSpace();
        // Inserting under a key already present replaces the value and leaves the count unchanged;
        // that is how a repeated path shows. Distinct keys are also what makes the later
        // comparison of counts meaningful.
        const int before = cached.size();
        cached.insert(f.path, f);
        // A file named twice is no cache of ours.
        if (!text.literal("/>") || cached.size() == before)
            return false;
    }
}

} // namespace

// Works on a catalogue of its own and assigns out only at the end, so a refused cache leaves the
// caller's object as it was.
bool readPresetCache(const QString& cachePath, const QString& folder, const QString& language,
                     PresetCatalog& out) {
    QFile file(cachePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > kMaxCacheBytes)
        return false;
    // A byte more than the size shows a cache that grows while it is read.
    const QByteArray bytes = file.read(size + 1);
    if (bytes.size() != size || !isCacheText(bytes.constData(), std::size_t(bytes.size())))
        return false;
    PresetCatalog catalog;
    catalog.folder = absoluteFolder(folder);
    catalog.language = language;
    // What the cache says of each file, to hold against the folder below.
    QHash<QString, PresetFile> cached;
    CacheText text(bytes.constData(), bytes.constData() + bytes.size());
    if (!parseCache(text, catalog.folder, language, catalog, cached))
        return false;

    // The files rule: every preset file on disk must be listed unchanged, and
    // nothing else. This also keeps every cached path inside the folder.
    const QVector<PresetFile> files = listPresetFiles(catalog.folder);
    // Equal counts alone prove little: a cache of a and b against a disk with a and c passes here
    // and fails at the lookup of c. The count in turn catches a deleted file, which the loop would
    // never look up.
    if (files.size() != cached.size())
        return false;
    for (const PresetFile& f : files) {
        const auto it = cached.constFind(f.path);
        // Times are tested for equality, not for being newer, so restoring an older copy of a
        // preset also causes a rebuild.
        if (it == cached.constEnd() || it->size != f.size || it->modified != f.modified)
            return false;
    }
    sortEntries(catalog.entries);
    catalog.fromCache = true;
    out = std::move(catalog);
    return true;
}

// An empty cachePath turns off both reading and writing of the cache. The result of writing is not
// passed on: the scanned catalogue is complete without it, and a failure only costs another scan
// next time.
PresetCatalog loadPresetCatalog(const QString& folder, const QString& cachePath, const QString& language) {
    PresetCatalog catalog;
    if (!cachePath.isEmpty() && readPresetCache(cachePath, folder, language, catalog))
        return catalog;
    catalog = scanPresetFolder(folder, language);
    if (!cachePath.isEmpty())
        writePresetCache(cachePath, catalog);
    return catalog;
}

} // namespace lustrane
