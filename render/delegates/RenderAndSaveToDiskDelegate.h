#pragma once

#include "render/IImageIO.h"
#include "render/delegates/RenderDelegate.h"

#include <QString>

#include <memory>

namespace lustrane {

class IHostAdapter;

// Loads each image file, saves the rendered image as a file (into
// outputFolder, or beside the input when it is empty, with nameSuffix after
// the base name) and shows every failure together when the run ends.
// Progress and abort go to the wrapped delegate, when there is one.
class RenderAndSaveToDiskDelegate : public RenderDelegate {
public:
    // imageIO defaults to the application's (makeImageIO); host answers the
    // pixel layout of a loaded file, else it is taken from the channel count.
    RenderAndSaveToDiskDelegate(ProgressAbortDelegate* wrapped, const QString& outputFolder,
                                const QString& nameSuffix, std::shared_ptr<IImageIO> imageIO = makeImageIO(),
                                IHostAdapter* host = nullptr);

    bool isAborted() override;
    void setProgress(double fraction) override;
    void setOverallProgress(double fraction) override;
    bool beginRendering(const QStringList& names) override;
    void beginImage(int index, const QString& name, const ParameterMap& parameters) override;
    BufferPtr loadImage(QString& errors, PixelFormat& layout, Rect& imageBounds, Rect& wholeImageBounds,
                        Rect& maskRect) override;
    int maxOutputSize() override { return 0; }
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;
    void endRendering(const QString& errors) override;
    QString outputFileName(const QString& inputPath) override;

    QString outputPath() const { return m_outputPath; }
    int imageCount() const { return m_imageCount; }
    int doneCount() const { return m_doneCount; }
    // Whether the last saveImage found the render had changed no pixel and left the file as it was.
    bool leftAsItWas() const { return m_leftAsItWas; }

protected:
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
};

} // namespace lustrane
