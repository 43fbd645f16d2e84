/*
 * Collects facts about the computer as key and value pairs, reading the text files under /proc and
 * /sys and asking Qt for the rest. machineFacts drives the work: it hands file texts and folder
 * names to the parsing functions, which therefore run just as well on other texts and folders. No
 * state is kept between calls except the compiled patterns. A file that cannot be opened reads as
 * an empty text, and each parser turns that into its own "not found" value.
 */
#include "ui/window/MachineReport.h"

#include "app/BaseGraphicsApplication.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <cmath>

namespace lustrane {

namespace {

// System files are small; a bound keeps a strange one from being read whole.
QString readSmallFile(const QString& path, qint64 limit = 1 << 20) {
    // A file that cannot be opened gives the same empty string as an empty file, so callers test
    // the text, not an error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.read(limit));
}

// Turns a sysfs id such as "0x10de" with its line end into "10de", the bare lower-case form that
// the name list uses.
QString pciIdOf(const QString& path) {
    return readSmallFile(path, 64).trimmed().toLower().remove(QStringLiteral("0x"));
}

// "Vendor Device" from a PCI name list (vendor lines unindented, their devices after a tab).
QString pciName(const QString& list, const QString& vendor, const QString& device) {
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    QString vendorName;
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        // An unindented line starts a vendor's block. Once the wanted vendor is found, the next
        // such line ends its block, so the same device id under another vendor cannot match.
        if (!line.startsWith(QLatin1Char('\t'))) {
            if (!vendorName.isEmpty())
                break;
            if (line.startsWith(vendor + QLatin1String("  ")))
                vendorName = line.mid(vendor.size() + 2).trimmed();
        } else if (!vendorName.isEmpty() && !line.startsWith(QLatin1String("\t\t")) &&
                   line.midRef(1).startsWith(device + QLatin1String("  "))) {
            // The name follows one tab, the id and two spaces: with a four-digit id it starts at
            // position 7. Lines with two tabs describe subsystems and are passed over.
            return vendorName + QLatin1Char(' ') + line.mid(1 + device.size() + 2).trimmed();
        }
    }
    // The vendor alone when its block lacks the device; empty when the vendor is not listed.
    return vendorName;
}

} // namespace

// Adds 1 before rounding down: 16303000 kB is about 15.55 GiB, which becomes 16.55 and then 16. A
// total that was found thus gives at least 1 and cannot be mistaken for -1.
int memoryGibibytes(const QString& meminfo) {
    static const QRegularExpression total(QStringLiteral("^MemTotal:\\s+(\\d+)\\s*kB"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(meminfo);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const double kilobytes = match.captured(1).toDouble(&ok);
    if (!ok)
        return -1;
    // The kernel's total is what it can see, a little below what is installed.
    return static_cast<int>(std::floor(kilobytes / 1048576.0 + 1.0));
}

QString processorName(const QString& cpuinfo) {
    static const QRegularExpression model(QStringLiteral("^model name\\s*:\\s*(.*)$"),
                                          QRegularExpression::MultilineOption);
    // Without a match captured(1) is empty, so a missing line needs no test of its own.
    return model.match(cpuinfo).captured(1).trimmed();
}

QString graphicsAdapters(const QString& drmFolder, const QStringList& pciNameLists) {
    QString list;
    // The first list that exists is used alone, even if it turns out to lack the device.
    for (const QString& candidate : pciNameLists)
        if (QFile::exists(candidate)) {
            list = candidate;
            break;
        }
    // Anchored at both ends: "card0" is an adapter, while "card0-HDMI-A-1" is one of its
    // connectors and would report it twice.
    static const QRegularExpression card(QStringLiteral("^card\\d+$"));
    const QDir folder(drmFolder);
    QStringList names;
    for (const QString& entry :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (!card.match(entry).hasMatch())
            continue;
        const QString device = folder.filePath(entry + QStringLiteral("/device"));
        const QString vendorId = pciIdOf(device + QStringLiteral("/vendor"));
        const QString deviceId = pciIdOf(device + QStringLiteral("/device"));
        if (vendorId.isEmpty() || deviceId.isEmpty())
            continue;
        QString name = list.isEmpty() ? QString() : pciName(list, vendorId, deviceId);
        // Without a usable list entry the ids themselves are reported, as in "PCI 10de:2684".
        if (name.isEmpty())
            name = QStringLiteral("PCI %1:%2").arg(vendorId, deviceId);
        names << name;
    }
    return names.isEmpty() ? QStringLiteral("UnableToCapture") : names.join(QString());
}

bool openClLoaderIn(const QStringList& folders) {
    for (const QString& folder : folders) {
        // An empty name would make QDir look in the current directory.
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        if (dir.exists(QStringLiteral("libOpenCL.so.1")) || dir.exists(QStringLiteral("libOpenCL.so")))
            return true;
    }
    return false;
}

QList<MachineFact> machineFacts() {
    QList<MachineFact> facts;
    facts.append({QStringLiteral("OS"), QSysInfo::kernelType() == QLatin1String("linux")
                                            ? QStringLiteral("Linux")
                                            : QSysInfo::kernelType()});
    const int memory = memoryGibibytes(readSmallFile(QStringLiteral("/proc/meminfo")));
    if (memory > 0)
        facts.append({QStringLiteral("RAM"), QStringLiteral("%1").arg(memory)});
    // The kernel repeats the block for each logical processor, so this file gets a larger bound of
    // 4 MiB.
    const QString processor = processorName(readSmallFile(QStringLiteral("/proc/cpuinfo"), 1 << 22));
    if (!processor.isEmpty())
        facts.append({QStringLiteral("CPU"), processor});
    facts.append({QStringLiteral("GPU"), graphicsAdapters(QStringLiteral("/sys/class/drm"),
                                                          {QStringLiteral("/usr/share/misc/pci.ids"),
                                                           QStringLiteral("/usr/share/hwdata/pci.ids")})});
    facts.append({QStringLiteral("Windows Version"), QSysInfo::prettyProductName()});
    // An unset variable splits into one empty entry, which openClLoaderIn skips.
    QStringList libraryFolders = qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'));
    libraryFolders << QStringLiteral("/usr/lib/x86_64-linux-gnu") << QStringLiteral("/lib/x86_64-linux-gnu")
                   << QStringLiteral("/usr/lib64") << QStringLiteral("/usr/lib")
                   << QStringLiteral("/usr/local/lib");
    facts.append({QStringLiteral("OpenCL Available"),
                  openClLoaderIn(libraryFolders) ? QStringLiteral("YES") : QStringLiteral("NO")});
    // The pointer width of this process, not of the kernel: 8 bytes give "64".
    facts.append({QStringLiteral("Architecture"), QString::number(QT_POINTER_SIZE * 8)});
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect geometry = screens.at(i)->geometry();
        facts.append({QStringLiteral("Screen_%1").arg(i),
                      QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height())});
    }
    facts.append({QStringLiteral("NumberOfCores"), QStringLiteral("%1").arg(QThread::idealThreadCount())});
    facts.append({QStringLiteral("NumberOfScreens"), QStringLiteral("%1").arg(screens.size())});
    facts.append({QStringLiteral("Locale"), BaseGraphicsApplication::uiLanguage()});
    return facts;
}

} // namespace lustrane
