#include "app/ConsoleRenderDelegate.h"

#include <cstdio>

namespace lustrane {

ConsoleRenderDelegate::ConsoleRenderDelegate(IHostAdapter* host)
    : RenderAndSaveToDiskDelegate(nullptr, QString(), QString(), makeImageIO(), host) {}

void ConsoleRenderDelegate::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    if (result == kResultOutOfMemory)
        errors += QString("Unable to render '%1': Ran out of memory.\n").arg(m_currentName);
    else if (result == kResultAborted)
        errors += QString("Rendering '%1' was cancelled.\n").arg(m_currentName);
    else if (result != kResultDone)
        errors += QString("Unable to render '%1'.\n").arg(m_currentName);
    RenderAndSaveToDiskDelegate::saveImage(output, result, errors);
}

void ConsoleRenderDelegate::showErrorReport(const QString& errors) {
    QByteArray text = errors.toLocal8Bit();
    if (!text.endsWith('\n'))
        text.append('\n');
    std::fputs(text.constData(), stderr);
}

} // namespace lustrane
