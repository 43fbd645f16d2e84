#include "ui/window/WindowStateValues.h"

#include <QSettings>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

using namespace lustrane;

namespace {

void readAll(const QVariant& value) {
    const QByteArray bytes = value.toByteArray();
    splitterSizes(bytes, 2);
    screenArrangement(bytes);
    storedWindowGeometry(bytes);
    storedInt(value, 0, 4, 0);
    storedPageIndex(value, {QStringLiteral("Pattern"), QStringLiteral("Colour")});
}

} // namespace

// The window's stored state is what a settings file holds: any bytes as one value, and any
// text as the file itself, read as the window reads it, give a value or none, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    readAll(QVariant(bytes));
    readAll(QVariant(QString::fromUtf8(bytes)));
    // A settings file (a group first) is read through a file of its own, as the window reads it.
    if (!bytes.startsWith('['))
        return 0;
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(bytes);
    file.close();
    QSettings settings(file.fileName(), QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        readAll(settings.value(key));
    return 0;
}
