/*
 * Refuses row-wise reading and writing for implementations that do not override them, and keeps
 * the process-wide factory behind makeImageIO under one mutex.
 */
#include "render/IImageIO.h"

#include "render/ImageFileError.h"

#include <mutex>
#include <utility>

namespace lustrane {

namespace {
std::mutex g_factoryMutex;
ImageIOFactory g_factory;
} // namespace

void IImageIO::readRows(const QString& path, const RowFlow&) {
    throw ImageFileError(QStringLiteral("'%1' cannot be read row by row.").arg(path));
}

void IImageIO::writeRows(const QString&, const QString& outputPath, const ParameterMap&,
                         const std::shared_ptr<VTImageBuffer>&, float, const RowFlow&) {
    throw ImageFileError(QStringLiteral("'%1' cannot be written row by row.").arg(outputPath));
}

void setImageIOFactory(ImageIOFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::shared_ptr<IImageIO> makeImageIO() {
    ImageIOFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        // The factory is copied under the lock and called after its release, so a slow one holds
        // up no other thread and one that calls setImageIOFactory does not deadlock.
        factory = g_factory;
    }
    return factory ? factory() : nullptr;
}

} // namespace lustrane
