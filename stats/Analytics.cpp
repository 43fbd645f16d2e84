/*
 * Collects usage entries in memory, turns them into one JSON session report and keeps finished
 * reports as Base64 text files in a private folder, which serves as the queue for posting. The
 * constructor settles what is possible: a missing identifier, a preference switched off or a full
 * queue leaves recording disabled. writeSessionReport then drains the entries that addEntry
 * gathered, writes them under a temporary name, renames the file into the queue and schedules a
 * send pass on the event loop. An empty m_reportsFolder means there is no queue, and the methods
 * using the folder check for it.
 */
#include "stats/Analytics.h"

#include "app/AppPaths.h"
#include "app/PreferenceKeys.h"
#include "app/ProductVersion.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryFile>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lustrane {

namespace {

const QLatin1String kFilterDialogGroup("FilterDialog");
const QLatin1String kReportCountLimitReached("ReportCountLimitReached");
const QLatin1String kIdentifierFile("VavareDedaziri.guid");

// The reports folder, opened without following a link, made the owner's alone. A link in
// its place (to anywhere) is not used: no report goes there, nothing there is posted,
// and what it points to keeps its permissions.
bool makePrivateFolder(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Changed through the descriptor, so the mode lands on the folder just opened even if the path
    // is replaced meanwhile. The owner needs the execute bit as well, to reach the files inside.
    const bool done = ::fchmod(fd, S_IRWXU) == 0;
    ::close(fd);
    return done;
}

} // namespace

AnalyticsSetup AnalyticsSetup::fromBuild() {
    AnalyticsSetup setup;
    setup.machineDataFolder = AppPaths::commonAppDataPath();
    setup.roamingFolder = AppPaths::roamingAppDataPath();
    setup.statisticsUrl = QStringLiteral(LUSTRANE_STATISTICS_URL);
    setup.statisticsTestUrl = QStringLiteral(LUSTRANE_STATISTICS_TEST_URL);
    setup.productVersion = productVersionString();
    // Equal here, but the two have separate uses: buildVersion picks the endpoint, productVersion
    // goes into the report.
    setup.buildVersion = setup.productVersion;
    setup.product = AppPaths::applicationTitle();
    return setup;
}

// The object belongs to the thread that calls this first, and its timers fire there, so the first
// call must come from the main thread.
Analytics* Analytics::instance() {
    // Lives until the process ends, as posts may still finish during the shutdown.
    static Analytics* const object = new Analytics(AnalyticsSetup::fromBuild());
    return object;
}

Analytics::Analytics(const AnalyticsSetup& setup) {
    const QString identifierPath = setup.machineDataFolder + QLatin1Char('/') +
                                   AppPaths::formerCompanyName() + QLatin1Char('/') + kIdentifierFile;
    // Only the start of the file holds the identifier; a huge file is not read whole, and a
    // FIFO or device is never opened (it would block every start).
    if (!setup.machineDataFolder.isEmpty()) {
        QFile identifier;
        const int fd = platform::openRegularFileForReading(QFile::encodeName(identifierPath).toStdString());
        // Once open succeeds the QFile closes the descriptor; if it fails, the descriptor is still
        // ours and the other branch closes it.
        if (fd >= 0 &&
            identifier.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
            m_clientId = parseClientId(QString::fromLatin1(identifier.read(256)));
        else if (fd >= 0)
            ::close(fd);
    }
    // Without an identifier the folder and endpoint stay empty and recording stays off.
    if (m_clientId.isNull())
        return;

    m_sessionStart = QDateTime::currentDateTimeUtc();
    m_product = setup.product;
    m_version = setup.productVersion;
    m_endpointUrl = setup.statisticsUrl;
    if (!setup.roamingFolder.isEmpty()) {
        m_reportsFolder = setup.roamingFolder + QLatin1Char('/') + AppPaths::formerCompanyName() +
                          QLatin1Char('/') + AppPaths::applicationTitle() + QStringLiteral("/reports");
        if (!AppPaths::makePath(m_reportsFolder) || !makePrivateFolder(m_reportsFolder))
            m_reportsFolder.clear();
    }
    m_replyByteLimit = setup.replyByteLimit;
    m_replyTimeLimitMs = setup.replyTimeLimitMs;
    // Seeds the random file names. There are just 1000 possible seeds, so a later run can draw the
    // same names again; writeSessionReport tries further numbers when one is taken.
    std::srand(static_cast<unsigned>(QTime::currentTime().msec()));
    if (setup.buildVersion.startsWith(QLatin1String("0.0.0.0")))
        m_endpointUrl = setup.statisticsTestUrl;

    // Uses the application's default settings, so the organisation and application names must be
    // set before the object is made.
    QSettings settings;
    settings.beginGroup(kFilterDialogGroup);
    // A preference that was never stored does not stop recording; a stored false does.
    if (settings.contains(prefs::AnalyticsEnabled) && !settings.value(prefs::AnalyticsEnabled).toBool())
        return;
    // With 499 reports waiting this session still records, with 500 it does not. Without a folder
    // the list is empty, so recording goes on and the failure is reported at the first write.
    if (queuedReportNames().size() < kQueueLimit) {
        m_recordingEnabled = true;
    } else {
        settings.setValue(kReportCountLimitReached, settings.value(kReportCountLimitReached, 0).toInt() + 1);
    }
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
Analytics::~Analytics() = default;

QUuid Analytics::parseClientId(const QString& text) {
    const bool braced = text.startsWith(QLatin1Char('{'));
    // 32 hex digits and 4 dashes make 36 characters, the braces 38. Anything after them, such as a
    // line end, is ignored.
    const int length = braced ? 38 : 36;
    if (text.size() < length || (braced && text.at(37) != QLatin1Char('}')))
        return QUuid();
    const QString digits = text.mid(braced ? 1 : 0, 36);
    for (int i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at these indices, for example 8 + 1 +
        // 4 = 13.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (dash ? c != QLatin1Char('-') : !hex)
            return QUuid();
    }
    return QUuid(digits);
}

QString Analytics::jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Values are escaped on the way in, so reportText joins them as they are. Repeated values are all
// kept, in order of arrival.
void Analytics::addEntry(const QString& category, const QString& key, const QString& value) {
    m_entries[category][key].append(jsonString(value));
}

QString Analytics::reportText() const {
    // All four texts go into one arg call, which substitutes in a single pass; with chained calls
    // a %2 inside a value would be replaced too.
    QString text =
        QStringLiteral("{\"Session\":{\"client\":%1,\"timestamp\":%2,\"product\":%3,\"version\":%4,"
                       "\"entries\":{")
            .arg(jsonString(m_clientId.toString(QUuid::WithoutBraces).toLower()),
                 jsonString(QString::number(m_sessionStart.toMSecsSinceEpoch())), jsonString(m_product),
                 jsonString(m_version));
    bool firstCategory = true;
    for (auto category = m_entries.cbegin(); category != m_entries.cend(); ++category) {
        if (!firstCategory)
            text += QLatin1Char(',');
        firstCategory = false;
        text += jsonString(category.key()) + QStringLiteral(":{");
        bool firstKey = true;
        // Values 1 and 2 under key k come out as "k":["1","2"]; a key with one value still gets an
        // array.
        for (auto key = category->cbegin(); key != category->cend(); ++key) {
            if (!firstKey)
                text += QLatin1Char(',');
            firstKey = false;
            text +=
                jsonString(key.key()) + QStringLiteral(":[") + key->join(QLatin1Char(',')) + QLatin1Char(']');
        }
        text += QLatin1Char('}');
    }
    text += QStringLiteral("}}}");
    return text;
}

QStringList Analytics::queuedReportNames() const {
    // An empty path would make QDir list the current directory.
    if (m_reportsFolder.isEmpty())
        return {};
    // A link in the queue could make another of the user's files get posted.
    return QDir(m_reportsFolder)
        .entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
}

void Analytics::writeSessionReport() {
    if (!m_recordingEnabled) {
        m_entries.clear();
        return;
    }
    if (m_entries.isEmpty())
        return;
    const QByteArray encoded = reportText().toUtf8().toBase64();
    // Emptied before the write, so a report that cannot be written is lost, not retried with the
    // next one.
    m_entries.clear();

    // Written beside its final name and renamed into place, so that a half-written report
    // is never queued or posted; the rename never replaces a file of the same name.
    QTemporaryFile file(m_reportsFolder + QStringLiteral("/.report-XXXXXX.part"));
    // The empty folder is tested first, as the template would otherwise point into the root
    // directory. The flush brings out write errors that buffering would hide until after the
    // rename.
    if (m_reportsFolder.isEmpty() || !file.open() || file.write(encoded) != encoded.size() || !file.flush()) {
        reportWriteFailure();
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = QStringLiteral("%1/%2.txt").arg(m_reportsFolder).arg(std::rand());
        if (QFile::exists(name))
            continue;
        if (file.rename(name)) {
            // The temporary file would otherwise delete the queued report when it goes out of
            // scope. On the failure paths auto-removal stays on and clears the partial file.
            file.setAutoRemove(false);
            schedulePass();
            return;
        }
        // The name is still free, so the rename failed for another reason and a new number would
        // not help. If the name was taken since the check, the loop goes on.
        if (!QFile::exists(name))
            break;
    }
    reportWriteFailure();
}

void Analytics::reportWriteFailure() {
    // Said once, on standard error only: statistics never interrupt the user or a render.
    if (m_writeFailureReported)
        return;
    m_writeFailureReported = true;
    const QByteArray line =
        QStringLiteral("Usage statistics: cannot write a report into '%1'; reports are left out.\n")
            .arg(QDir::toNativeSeparators(m_reportsFolder))
            .toLocal8Bit();
    std::fputs(line.constData(), stderr);
}

void Analytics::deletePendingReports() {
    // Cleared before the folder test, so both stop even without a queue. Entries still in memory
    // are discarded by the next writeSessionReport.
    m_sendingEnabled = false;
    m_recordingEnabled = false;
    if (m_reportsFolder.isEmpty())
        return;
    const QDir folder(m_reportsFolder);
    for (const QString& name : queuedReportNames())
        QFile::remove(folder.absoluteFilePath(name));
}

void Analytics::schedulePass() {
    // Runs once control is back in the event loop, so writing a report does not wait for the
    // network. With this as context, the call is dropped if the object is gone.
    QTimer::singleShot(0, this, &Analytics::sendPendingReports);
}

} // namespace lustrane
