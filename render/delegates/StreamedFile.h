#pragma once

#include "filter/ParameterMap.h"
#include "render/IImageIO.h"
#include "render/RowStreaming.h"

#include <QElapsedTimer>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace lustrane {

// One file of a batch read, rendered and written band by band: a thread of its own reads the rows
// a little ahead of the render, another writes the rendered rows as they are done, and the memory
// of a row goes as soon as its last reader is past it, so that a picture is never whole twice.
// The render's calls (RowStreaming) and all others come on one thread; the reading and writing
// threads meet it only here.
class StreamedFile : public RowStreaming {
public:
    StreamedFile(std::shared_ptr<IImageIO> io, const QString& path, int bandRows);
    ~StreamedFile() override;
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    const QString& path() const { return m_path; }
    // Starts the read; before the render asks for rows it reads one band.
    void startRead();
    // Cancels the read (a file the run no longer reaches).
    void stopRead();
    // The picture once its header is read, its rows still on their way; rethrows the read's failure.
    // aborted is asked meanwhile: true stops the read.
    std::shared_ptr<VTImageBuffer> waitForPicture(const std::function<bool()>& aborted);
    // Waits until every row is there (or the read has ended); false when they will not all come.
    bool waitForAllRows(const std::function<bool()>& aborted);
    // Where the render goes and what is asked while the render waits for rows.
    void setWrite(const QString& outputPath, const ParameterMap& parameters, float quality,
                  const QElapsedTimer& clock);
    void setAbortTest(std::function<bool()> aborted) { m_aborted = std::move(aborted); }

    // The render is over: keep writes the file, otherwise the write under way drops its
    // temporary file and the read stops.
    void finishRender(bool keep);
    // Whether every rendered row equals the row read (meaningful once the render is done).
    bool unchanged() const { return m_same; }
    // What stopped the read early, if anything.
    std::exception_ptr readError() const;
    // Ready once no write runs any more; then writeError and writeSeconds tell how it went.
    std::shared_future<void> written() const { return m_written; }
    std::exception_ptr writeError() const;
    double writeSeconds() const;

    int tileEdge() const override;
    void renderBegins(const std::shared_ptr<VTImageBuffer>& input,
                      const std::shared_ptr<VTImageBuffer>& output) override;
    VTResult inputNeeded(const Rect& rect) override;
    VTResult tileBegins(const Rect& tile) override;
    VTResult outputRowsDone(int bottom) override;

private:
    enum class Verdict { Open, Keep, Drop };

    // Rows of a band; m_mutex held.
    int bandRows() const;
    VTResult waitForRows(int bottom);
    VTResult copyDown(int bottom);
    VTResult readAgain(int bottom);
    void releaseInput(int below);
    void write();
    void endWrite(std::exception_ptr error);

    std::shared_ptr<IImageIO> m_io;
    QString m_path;
    const int m_bandRows;
    std::function<bool()> m_aborted;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Shared with the reading thread.
    std::shared_ptr<VTImageBuffer> m_input;
    bool m_headerRead = false;
    bool m_readOver = false;
    bool m_stopRead = false;
    std::exception_ptr m_readError;
    int m_decoded = 0;
    int m_allowed = 0;
    std::future<void> m_reader;
    // Shared with the writing thread.
    std::shared_ptr<VTImageBuffer> m_output;
    int m_done = 0;
    Verdict m_verdict = Verdict::Open;
    std::exception_ptr m_writeError;
    double m_writeSeconds = 0.0;
    std::promise<void> m_writeOver;
    std::shared_future<void> m_written;
    std::future<void> m_writer;
    bool m_writing = false;

    // The render's own.
    QString m_outputPath;
    ParameterMap m_parameters;
    float m_quality = 0.8f;
    QElapsedTimer m_clock;
    bool m_sameBounds = false;
    bool m_same = false;
    int m_copied = 0;
    int m_compared = 0;
    int m_tileTop = 0;
    int m_reach = 0; // how far above its tile's top a stage has read
    bool m_keepInput = false;
    int m_released = 0;
    std::size_t m_inputFreed = 0;  // bytes from the start of the input given back
    std::size_t m_outputFreed = 0; // the same of the output, on the writing thread
};

} // namespace lustrane
