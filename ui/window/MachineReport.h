#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lustrane {

struct MachineFact {
    QString key;
    QString value;
};

// The machine report: operating system, memory, processor, graphics adapters, OpenCL,
// architecture, screens, cores and language, in that order. A fact that cannot be found
// is left out ("RAM", "CPU") or reported as "UnableToCapture" ("GPU").
QList<MachineFact> machineFacts();

// The pieces, on the texts and folders they come from.
// Whole gibibytes of /proc/meminfo's total, as a count of visible memory rounds; -1 when absent.
int memoryGibibytes(const QString& meminfo);
// The first "model name" of /proc/cpuinfo; empty when there is none.
QString processorName(const QString& cpuinfo);
// The names of the display adapters under the DRM folder (one "cardN" per adapter), looked up
// in the first PCI name list that exists; "UnableToCapture" when there is none.
QString graphicsAdapters(const QString& drmFolder, const QStringList& pciNameLists);
// True when an OpenCL loader library lies in one of the folders; nothing is loaded.
bool openClLoaderIn(const QStringList& folders);

} // namespace lustrane
