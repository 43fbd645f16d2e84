#pragma once

#include "render/IImageIO.h"
#include "render/delegates/RenderDelegate.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <future>
#include <memory>

namespace lustrane {

class IHostAdapter;
class StreamedFile;

// Loads each image file, saves the rendered image as a file (into
// outputFolder, or beside the input when it is empty, with nameSuffix after
// the base name) and shows every failure together when the run ends.
// Progress and abort go to the wrapped delegate, when there is one.
//
// With setOverlapFiles and an image reader that offers another() of its kind, files are read and
// written beside the render. A reader that hands rows on as they decode (flowsRows) streams each
// file band by band (StreamedFile): its rows are read just ahead of the render and written as the
// render finishes them, and the next file's first band is read meanwhile, so a batch holds a few
// bands of each picture where the effect reads around its tiles only. Other readers use one worker
// thread that reads the next file while the current one renders and writes each result while the
// next one renders: a save, then the read after it, so that no more than one picture is in flight
// beside the render. Every file's outcome still comes to fileSaved in batch order, on this thread.
class RenderAndSaveToDiskDelegate : public RenderDelegate {
public:
    // imageIO defaults to the application's (makeImageIO); host answers the
    // pixel layout of a loaded file, else it is taken from the channel count.
    RenderAndSaveToDiskDelegate(ProgressAbortDelegate* wrapped, const QString& outputFolder,
                                const QString& nameSuffix, std::shared_ptr<IImageIO> imageIO = makeImageIO(),
                                IHostAdapter* host = nullptr);
    ~RenderAndSaveToDiskDelegate() override;

    bool isAborted() override;
    void setProgress(double fraction) override;
    void setOverallProgress(double fraction) override;
    bool beginRendering(const QStringList& names) override;
    void beginImage(int index, const QString& name, const ParameterMap& parameters) override;
    BufferPtr loadImage(QString& errors, PixelFormat& layout, Rect& imageBounds, Rect& wholeImageBounds,
                        Rect& maskRect) override;
    int maxOutputSize() override { return 0; }
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;
    void finishSaves(QString& errors) override;
    void endRendering(const QString& errors) override;
    QString outputFileName(const QString& inputPath) override;
    RowStreaming* rowStreaming() override;

    QString outputPath() const { return m_outputPath; }
    int imageCount() const { return m_imageCount; }
    int doneCount() const { return m_doneCount; }
    // Whether the last saveImage found the render had changed no pixel and left the file as it was.
    bool leftAsItWas() const { return m_leftAsItWas; }

    // Reads and writes beside the render where the image reader allows it (see above).
    void setOverlapFiles(bool overlap) { m_overlap = overlap; }

protected:
    // What became of a file that reached saveImage.
    struct SavedFile {
        int index = 0;
        QString name;
        ParameterMap parameters;
        VTResult result = kResultDone;
        bool leftAsItWas = false;
        QString failure;      // what the file added to errors; empty when it rendered and saved
        double seconds = 0.0; // from beginImage to the end of its save
    };
    // Called once for each file that reached saveImage, in batch order, once its save is over.
    virtual void fileSaved(const SavedFile& file) { (void)file; }
    // Lets the save under way, if any, complete and reports it to fileSaved; the failures of saves
    // reported meanwhile join errors. A subclass that tells of a later file first calls this.
    void finishPendingSave(QString& errors);
    double secondsSinceBeginImage() const;
    // What the last loadImage that failed added to errors for its own file.
    const QString& loadFailure() const { return m_loadFailure; }
    // Waits until every row of the image loadImage gave is there (a streamed one comes while it
    // renders); false when the read failed or was cancelled.
    bool awaitWholeImage();

    // Shows the collected failures; the default is a modal dialog.
    virtual void showErrorReport(const QString& errors);
    void reportOverallProgress();

    ProgressAbortDelegate* m_wrapped;
    QString m_outputFolder;
    QString m_nameSuffix;
    QString m_currentName;
    int m_imageCount = 0;
    int m_currentIndex = 0;
    int m_doneCount = 0;
    std::shared_ptr<IImageIO> m_imageIO;
    IHostAdapter* m_host;
    QString m_outputPath;
    ParameterMap m_parameters;
    bool m_leftAsItWas = false;

private:
    struct ReadAhead;
    struct PendingSave;
    BufferPtr loadStreamed();
    void streamNextAfter(int index);
    void saveStreamed(const BufferPtr& output, VTResult result, QString& errors);
    float jpegQuality() const;
    bool overlaps() const { return m_overlap && m_writer; }
    void readCurrentFile();
    void readAheadAfter(int index);
    void dropReadAhead();
    void waitAskingAbort(const std::shared_future<void>& done);
    // Reports the save under way to fileSaved once it is over (waiting for it, or only when it is);
    // its failure waits in m_toldFailures for the next call that has the run's errors.
    void tellOfSave(bool wait);
    void queue(std::function<void()> job);
    void writeOnWorker(const BufferPtr& output, float quality);

    bool m_overlap = false;
    QStringList m_names;
    QElapsedTimer m_fileClock;
    std::shared_ptr<IImageIO> m_spare;  // reads the file after the current one
    std::shared_ptr<IImageIO> m_writer; // writes on the worker
    std::unique_ptr<ReadAhead> m_ahead;
    std::unique_ptr<PendingSave> m_pending;
    bool m_streaming = false;
    std::shared_ptr<StreamedFile> m_stream;     // the file that renders
    std::shared_ptr<StreamedFile> m_nextStream; // the file after it, its first band read ahead
    int m_nextStreamIndex = -1;
    std::shared_future<void> m_lastJob; // the worker's jobs run one after the other
    QString m_toldFailures;
    QString m_loadFailure;
};

} // namespace lustrane
