/*
 * Puts a 16-bit TIFF's own samples back into the rows of a render about to be written, wherever
 * the model still holds the value those samples gave it. open() decides whether the layouts can be
 * compared and returns null if not; keep() then borrows a cursor with take(), reads the row,
 * compares sample by sample and hands the cursor back with give(). The cursors, their busy flags
 * and m_failed are shared by the writing threads under m_mutex, while decoding runs outside it.
 */
#include "app/codecs/KeptFileSamples.h"

#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"
#include "app/codecs/SampleScaling.h"
#include "platform/MappedFile.h"

#include <QFile>

namespace lustrane {

struct KeptFileSamples::Source {
    QString name;
    platform::RegularFile file;
};

// A reader of the file's rows of its own, for one thread at a time.
struct KeptFileSamples::Cursor {
    TiffCodec::RowReader reader;
    bool busy = false;
    Cursor(const Source& source) : reader(source.file.descriptor(), source.file.size(), source.name) {}
};

std::unique_ptr<KeptFileSamples> KeptFileSamples::open(const QString& original, const ImageFileInfo& info,
                                                       const PixelFormat& bufferFormat) {
    const PixelFormat& s = info.storedFormat;
    const bool colourModel = s.mode == PixelFormat::kModeRGB || s.mode == PixelFormat::kModeGray;
    if (original.isEmpty() || !ImageIO::isTiffName(original) ||
        info.fileType != ImageFileInfo::FileType::Tiff || info.bitsPerSample != 16 || !colourModel ||
        bufferFormat.colourChannels < s.colourChannels)
        return nullptr;
    auto source = std::make_unique<Source>();
    source->name = original;
    if (!source->file.open(QFile::encodeName(original).toStdString()))
        return nullptr;
    std::unique_ptr<KeptFileSamples> kept(new KeptFileSamples(std::move(source), info, bufferFormat));
    // The file's own layout must be the one written, or its samples are no one's to keep.
    Cursor* first = kept->take(0);
    if (!first)
        return nullptr;
    const ImageFileInfo& file = first->reader.info();
    const bool same = file.width == info.width && file.height == info.height && file.bitsPerSample == 16 &&
                      file.storedFormat.mode == s.mode &&
                      file.storedFormat.colourChannels == s.colourChannels;
    // Known once the file is open: its channel count, which may differ from the write's, and
    // whether it has an alpha to compare.
    kept->m_fileChannels = file.storedFormat.totalChannels;
    kept->m_alpha = kept->m_alpha && file.storedFormat.hasAlpha;
    // Handed back idle, so the first keep() can reuse this reader instead of opening another.
    kept->give(first);
    return same ? std::move(kept) : nullptr;
}

KeptFileSamples::KeptFileSamples(std::unique_ptr<Source> source, const ImageFileInfo& info,
                                 const PixelFormat& bufferFormat)
    : m_source(std::move(source)), m_width(info.width), m_bufferColours(bufferFormat.colourChannels),
      m_bufferChannels(bufferFormat.totalChannels), m_storedColours(info.storedFormat.colourChannels),
      m_storedChannels(info.storedFormat.totalChannels),
      m_alpha(bufferFormat.hasAlpha && info.storedFormat.hasAlpha) {}

// Defined here, where Source and Cursor are complete. m_cursors is declared after m_source, so the
// readers go before the descriptor they read from.
KeptFileSamples::~KeptFileSamples() = default;

KeptFileSamples::Cursor* KeptFileSamples::take(std::int32_t y) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return nullptr;
        Cursor* free = nullptr;
        // Takes the first idle cursor, but prefers a later idle one whose decoded rows include y,
        // which saves decoding them again. busy is tested first: holds() on a cursor in use would
        // race with that thread's row().
        for (const auto& c : m_cursors)
            if (!c->busy && (!free || c->reader.holds(y)))
                free = c.get();
        if (free) {
            free->busy = true;
            return free;
        }
    }
    // Opened outside the lock, so that other threads can take and give cursors meanwhile.
    std::unique_ptr<Cursor> cursor;
    try {
        cursor = std::make_unique<Cursor>(*m_source);
    } catch (...) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!cursor) {
        m_failed = true;
        return nullptr;
    }
    cursor->busy = true;
    // The vector may move its elements as it grows, but the cursors themselves stay put, so
    // pointers held by other threads remain good.
    m_cursors.push_back(std::move(cursor));
    return m_cursors.back().get();
}

void KeptFileSamples::give(Cursor* cursor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    cursor->busy = false;
}

void KeptFileSamples::keep(std::int32_t y, const std::uint16_t* model, std::uint16_t* stored) {
    Cursor* cursor = take(y);
    if (!cursor)
        return;
    const std::uint16_t* file = nullptr;
    try {
        file = reinterpret_cast<const std::uint16_t*>(cursor->reader.row(y));
    } catch (...) {
        // The lock ends with this block, before give() takes the same mutex. From here on take()
        // returns null.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
    }
    if (file && m_bufferChannels == m_storedChannels && m_storedChannels == m_fileChannels &&
        m_bufferColours == m_storedColours && (m_alpha || m_storedColours == m_storedChannels)) {
        // The same layout throughout: one plain loop over the row's samples.
        const std::size_t n = std::size_t(m_width) * std::size_t(m_storedChannels);
        // Model 501 comes from file samples 1001 and 1002 alike and scales back to 1002; a file
        // that had 1001 gets 1001 here.
        for (std::size_t i = 0; i < n; ++i)
            stored[i] = holdsFileSample16(model[i], file[i]) ? file[i] : stored[i];
    } else if (file) {
        const int mc = m_bufferChannels, sc = m_storedChannels, fc = m_fileChannels;
        for (std::int32_t x = 0; x < m_width; ++x, model += mc, stored += sc, file += fc) {
            if (m_storedColours == m_bufferColours) {
                for (int c = 0; c < m_storedColours; ++c)
                    if (holdsFileSample16(model[c], file[c]))
                        stored[c] = file[c];
            } else if (holdsFileSample16(model[0], file[0]) && holdsFileSample16(model[1], file[0]) &&
                       holdsFileSample16(model[2], file[0])) {
                // Grey written from RGB: the grey the file gave all three.
                stored[0] = file[0];
            }
            if (m_alpha && holdsFileSample16(model[m_bufferColours], file[m_storedColours]))
                stored[m_storedColours] = file[m_storedColours];
        }
    }
    give(cursor);
}

} // namespace lustrane
