/*
 * Streams one picture through a render: a reader thread decodes rows into the input, the render
 * works on them, and a writer thread takes finished output rows. They meet at m_mutex and
 * m_changed: m_allowed holds the reader back, m_decoded lets the render go on, and m_done lets the
 * writer follow. startRead comes first, then waitForPicture, setWrite and renderBegins;
 * tileBegins, inputNeeded and outputRowsDone then repeat down the picture until finishRender
 * settles whether the file is kept. Rows that the render or the writer has finished with go back
 * to the system.
 */
#include "render/delegates/StreamedFile.h"

#include "render/ImageFileError.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

namespace lustrane {

namespace {

// Nothing signals an abort through m_changed, so waits that watch for one wake at least this often
// to ask.
constexpr auto kAbortPoll = std::chrono::milliseconds(5);
// Rows kept above what the render has shown it reads, in case a later tile reaches a little further.
constexpr int kSpareRows = 16;
// With page-aligned samples, 4096-byte pages and rows of 16000 bytes, 131 rows fall short of these
// 2097152 bytes and 132 rows reach them.
constexpr std::uintptr_t kGiveBackBytes = std::uintptr_t(2) << 20;

QString tr(const char* text) {
    return QString::fromUtf8(text);
}

// Gives back to the system the whole pages of buffer's rows above row `below` not given back yet;
// freed counts the bytes from the start of the samples already handled. The rows read as zero after.
void giveBackRows(const VTImageBuffer& buffer, int below, std::size_t& freed) {
    if (!buffer.ownsData || !buffer.data)
        return;
    static const std::uintptr_t page =
        std::uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    const int rows = std::clamp(below - buffer.bounds.top, 0, buffer.height());
    const auto base = reinterpret_cast<std::uintptr_t>(buffer.data);
    // The start rounds up and the end rounds down, so a page shared with other memory or with rows
    // still in use is left alone.
    const std::uintptr_t start = (base + freed + page - 1) / page * page;
    const std::uintptr_t end = (base + std::size_t(rows) * std::size_t(buffer.rowBytes)) / page * page;
    // Each give-back stops every thread of the process for a moment: it waits for a few MiB.
    if (end <= start || (end - start < kGiveBackBytes && rows < buffer.height()))
        return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    freed = end - base;
}

} // namespace

StreamedFile::StreamedFile(std::shared_ptr<IImageIO> io, const QString& path, int bandRows)
    : m_io(std::move(io)), m_path(path), m_bandRows(std::max(bandRows, 16)), m_allowed(m_bandRows),
      m_written(m_writeOver.get_future().share()) {}

// Both threads use this object, so they are woken and waited for. An undecided write is dropped,
// while a Keep already given stands. If no write was begun, the promise is fulfilled here so that
// waiters on m_written are released.
StreamedFile::~StreamedFile() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRead = true;
        if (m_verdict == Verdict::Open)
            m_verdict = Verdict::Drop;
    }
    m_changed.notify_all();
    if (m_reader.valid())
        m_reader.wait();
    if (m_writer.valid())
        m_writer.wait();
    if (!m_writing)
        m_writeOver.set_value();
}

void StreamedFile::startRead() {
    m_reader = std::async(std::launch::async, [this] {
        IImageIO::RowFlow flow;
        flow.begun = [this](const std::shared_ptr<VTImageBuffer>& picture) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_input = picture;
                m_headerRead = true;
            }
            m_changed.notify_all();
        };
        // Blocks the decoder at the first row beyond m_allowed until the render asks for more;
        // false tells it to stop.
        flow.mayDecode = [this](int y) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopRead || y < m_allowed; });
            return !m_stopRead;
        };
        flow.decoded = [this](int rows) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_decoded = rows;
            }
            m_changed.notify_all();
        };
        std::exception_ptr error;
        try {
            // An exception must not stay hidden in the future, which is only waited on: it is kept
            // in m_readError, and m_readOver ends the waits for rows that will not come.
            m_io->readRows(m_path, flow);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readOver = true;
            m_readError = error;
        }
        m_changed.notify_all();
    });
}

void StreamedFile::stopRead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRead = true;
    }
    m_changed.notify_all();
}

// An abort only asks the reader to stop; the loop still runs until the header is in or the read is
// over. aborted is called with m_mutex held here, so it must not call a method that locks it.
std::shared_ptr<VTImageBuffer> StreamedFile::waitForPicture(const std::function<bool()>& aborted) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_headerRead && !m_readOver) {
        if (!m_stopRead && aborted && aborted()) {
            m_stopRead = true;
            m_changed.notify_all();
        }
        m_changed.wait_for(lock, kAbortPoll);
    }
    if (m_stopRead && aborted && aborted())
        throw ImageFileError(tr("cancelled"), ImageFileError::kCancelled);
    // An error after the header is not thrown here: the picture is returned, and waitForRows
    // reports the failure when it runs out of rows.
    if (!m_headerRead && m_readError)
        std::rethrow_exception(m_readError);
    if (!m_input)
        throw ImageFileError(tr("no picture"));
    return m_input;
}

bool StreamedFile::waitForAllRows(const std::function<bool()>& aborted) {
    // waitForRows asks m_aborted, so the caller's question stands in for the render's during this
    // wait and is put back afterwards.
    std::function<bool()> before = std::move(m_aborted);
    m_aborted = aborted;
    const bool whole = m_input && waitForRows(m_input->bounds.bottom) == kResultDone;
    m_aborted = std::move(before);
    return whole;
}

std::exception_ptr StreamedFile::readError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readError;
}

// Call before renderBegins: the writer thread reads these fields without the lock.
void StreamedFile::setWrite(const QString& outputPath, const ParameterMap& parameters, float quality,
                            const QElapsedTimer& clock) {
    m_outputPath = outputPath;
    m_parameters = parameters;
    m_quality = quality;
    m_clock = clock;
}

// Call with m_mutex held, since the reader thread sets m_input. For example, 256 rows become 128
// at two bytes per element, and never fewer than 16.
int StreamedFile::bandRows() const {
    // A band holds about as many bytes at either depth: a 16-bit picture's bands have half the rows.
    return m_input && m_input->elementSize > 1 ? std::max(16, m_bandRows / m_input->elementSize) : m_bandRows;
}

int StreamedFile::tileEdge() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return bandRows();
}

VTResult StreamedFile::waitForRows(int bottom) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_input)
        return kResultFailed;
    bottom = std::min(bottom, m_input->bounds.bottom);
    // Keeps the reader one band ahead: with bands of 128 rows, a wait for row 256 lets it decode
    // up to row 384.
    if (bottom + bandRows() > m_allowed) {
        m_allowed = bottom + bandRows();
        m_changed.notify_all();
    }
    while (m_decoded < bottom) {
        if (m_readOver)
            return !m_readError                                   ? kResultDone
                   : ImageFileError::isCancelledRead(m_readError) ? kResultAborted
                                                                  : kResultFailed;
        // The abort question runs unlocked so that the reader can go on meanwhile. A notification
        // missed in that gap costs one poll at most.
        lock.unlock();
        const bool stop = m_aborted && m_aborted();
        lock.lock();
        if (stop)
            return kResultAborted;
        m_changed.wait_for(lock, kAbortPoll);
    }
    return kResultDone;
}

void StreamedFile::renderBegins(const std::shared_ptr<VTImageBuffer>& input,
                                const std::shared_ptr<VTImageBuffer>& output) {
    m_output = output;
    // Only the streamed picture itself, with an output of the same shape, allows rows to be
    // copied, compared and released one for one.
    m_sameBounds = input && output && input == m_input && input->bounds == output->bounds &&
                   input->elementSize == output->elementSize && input->channels == output->channels;
    m_same = m_sameBounds;
    // Rows of another size than the picture's give no measure of what a tile reads.
    m_keepInput = !m_sameBounds;
    m_copied = m_compared = output ? output->bounds.top : 0;
    if (!output || m_writing)
        return;
    // Set before the thread starts, so that finishRender and the destructor leave fulfilling the
    // one-shot promise to endWrite.
    m_writing = true;
    try {
        m_writer = std::async(std::launch::async, [this] { write(); });
    } catch (...) {
        // No thread to write on: the file fails to save rather than waiting for ever.
        endWrite(std::current_exception());
    }
}

void StreamedFile::write() {
    IImageIO::RowFlow flow;
    flow.ready = [this](int rows) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done >= rows || m_verdict == Verdict::Drop; });
        return m_done >= rows && m_verdict != Verdict::Drop;
    };
    flow.taken = [this](int rows) { giveBackRows(*m_output, m_output->bounds.top + rows, m_outputFreed); };
    // Holds the writer at its last decision until finishRender or the destructor has given the
    // verdict.
    flow.keep = [this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_verdict != Verdict::Open; });
        return m_verdict == Verdict::Keep;
    };
    std::exception_ptr error;
    try {
        m_io->writeRows(m_path, m_outputPath, m_parameters, m_output, m_quality, flow);
    } catch (...) {
        error = std::current_exception();
    }
    endWrite(error);
}

// The error and the time are stored before the promise is fulfilled, so whoever waits on m_written
// finds both in place.
void StreamedFile::endWrite(std::exception_ptr error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writeError = error;
        m_writeSeconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
    }
    m_writeOver.set_value();
}

std::exception_ptr StreamedFile::writeError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeError;
}

double StreamedFile::writeSeconds() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeSeconds;
}

void StreamedFile::finishRender(bool keep) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_verdict = keep ? Verdict::Keep : Verdict::Drop;
        m_stopRead = true;
    }
    m_changed.notify_all();
    // Without a writer nobody else would fulfil the promise, and waiters on m_written would hang.
    if (!m_writing) {
        m_writing = true;
        m_writeOver.set_value();
    }
    // No one reads the picture any more: what is left of it goes once the read has stopped.
    if (m_reader.valid())
        m_reader.wait();
    if (m_input)
        giveBackRows(*m_input, m_input->bounds.bottom, m_inputFreed);
}

VTResult StreamedFile::inputNeeded(const Rect& rect) {
    if (rect.isEmpty())
        return kResultDone;
    // Remembers how far above its tile a stage reads. A tile at 512 that needs row 480 gives a
    // reach of 32, so once rows to 768 are done, those above 768 - 32 - 16 = 720 are released.
    m_reach = std::max(m_reach, m_tileTop - rect.top);
    if (rect.top < m_released)
        if (const VTResult r = readAgain(rect.bottom); r != kResultDone)
            return r;
    return waitForRows(rect.bottom);
}

// A stage read rows already given back: they are read from the file once more, and from then on
// the picture stays whole.
VTResult StreamedFile::readAgain(int bottom) {
    const int lost = m_released;
    m_released = 0;
    m_inputFreed = 0;
    m_keepInput = true;
    if (const VTResult r = waitForRows(bottom); r != kResultDone)
        return r;
    // m_io may still be busy with the first read, so a second reader decodes into a buffer of its
    // own.
    std::shared_ptr<IImageIO> again = m_io->another();
    if (!again)
        return kResultFailed;
    std::shared_ptr<VTImageBuffer> copy;
    int restored = 0;
    IImageIO::RowFlow flow;
    flow.begun = [&](const std::shared_ptr<VTImageBuffer>& picture) { copy = picture; };
    // A reader may decode a few rows before it hands them on: it goes on until the lost ones are in.
    flow.mayDecode = [&](int) { return restored < lost; };
    flow.decoded = [&](int rows) {
        // Copies just the newest row, so it counts on being called after each one. A picture of
        // another shape restores nothing, and the call fails.
        const int y = rows - 1;
        if (copy && y < lost && copy->bounds == m_input->bounds && copy->pixelBytes == m_input->pixelBytes) {
            std::memcpy(m_input->pixelAddress(m_input->bounds.left, y),
                        copy->pixelAddress(copy->bounds.left, y),
                        std::size_t(m_input->width()) * std::size_t(m_input->pixelBytes));
            restored = rows;
        }
    };
    try {
        again->readRows(m_path, flow);
    } catch (...) {
        // The read stops where the lost rows end.
    }
    return restored >= lost ? kResultDone : kResultFailed;
}

// Fills output rows with the input before a tile draws on them. m_copied only moves down, so a
// second tile in the same rows does not overwrite what the first one drew.
VTResult StreamedFile::copyDown(int bottom) {
    if (!m_output)
        return kResultFailed;
    bottom = std::min(bottom, m_output->bounds.bottom);
    if (bottom <= m_copied)
        return kResultDone;
    if (m_sameBounds) {
        if (const VTResult r = waitForRows(bottom); r != kResultDone)
            return r;
        m_output->copyRectFrom(Rect(m_output->bounds.left, m_copied, m_output->bounds.right, bottom),
                               *m_input);
    }
    m_copied = bottom;
    return kResultDone;
}

VTResult StreamedFile::tileBegins(const Rect& tile) {
    m_tileTop = tile.top;
    return copyDown(tile.bottom);
}

VTResult StreamedFile::outputRowsDone(int bottom) {
    if (!m_output)
        return kResultFailed;
    bottom = std::min(bottom, m_output->bounds.bottom);
    if (bottom <= m_done)
        return kResultDone;
    if (const VTResult r = copyDown(bottom); r != kResultDone)
        return r;
    const std::size_t rowBytes = std::size_t(m_output->width()) * std::size_t(m_output->pixelBytes);
    // Stops comparing at the first difference, and m_same then stays false for the rest of the
    // picture.
    for (int y = m_compared; m_same && y < bottom; ++y)
        m_same = std::memcmp(m_output->pixelAddress(m_output->bounds.left, y),
                             m_input->pixelAddress(m_input->bounds.left, y), rowBytes) == 0;
    m_compared = bottom;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Announced only after the copy and the comparison: from here on the writer may take these
        // rows and give back their memory, after which they read as zero.
        m_done = bottom;
    }
    m_changed.notify_all();
    // The next tile starts at bottom: rows far enough above it have had their last reader.
    if (!m_keepInput)
        releaseInput(std::min(bottom - m_reach - kSpareRows, m_compared));
    return kResultDone;
}

void StreamedFile::releaseInput(int below) {
    if (below <= m_released || !m_input)
        return;
    // Rows above this count as lost even while giveBackRows is still waiting for enough of them,
    // so a later need for one goes through readAgain.
    m_released = below;
    giveBackRows(*m_input, below, m_inputFreed);
}

} // namespace lustrane
