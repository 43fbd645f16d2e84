#include "app/console/CommandLine.h"

#include "app/codecs/ImageIO.h"

#include <QDir>
#include <QFileInfo>

namespace lustrane {

namespace {

bool takeOption(const QString& argument, const char* option, QString& value) {
    const QString name = QString::fromLatin1(option);
    if (!argument.startsWith(name, Qt::CaseInsensitive))
        return false;
    value = argument.mid(name.size());
    return true;
}


} // namespace

bool CommandLine::isHelpOption(const QString& argument) {
    for (const char* option : {"--help", "-help", "-h", "-?"})
        if (argument.compare(QLatin1String(option), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CommandLine::usage() {
    return QStringLiteral("Usage: lustrane7 [-no-ui] [-s:SETTING] [-f:FILE | FILE | FOLDER]...\n"
                          "  -s:SETTING  a preset name (\"Category, Name\" or \"Name\") or an effect's name\n"
                          "  -no-ui      render the files with the setting and write them back, without a window\n"
                          "  -h, --help  show this text\n"
                          "A FOLDER stands for the JPEG and TIFF files directly inside it. Without -no-ui\n"
                          "the filter window opens on the files.\n");
}

void CommandLine::addPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        m_missing << path;
        return;
    }
    if (info.isDir()) {
        const QDir dir(info.absoluteFilePath());
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        bool found = false;
        for (const QString& name : names) {
            if (ImageIO::isSupportedName(name)) {
                m_files << dir.absoluteFilePath(name);
                found = true;
            } else {
                m_passedOver << dir.absoluteFilePath(name);
            }
        }
        if (!found)
            m_emptyFolders << path;
        return;
    }
    m_files << info.absoluteFilePath();
}

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    for (const QString& argument : arguments)
        if (isHelpOption(argument)) {
            c.m_help = true;
            return c;
        }
    for (const QString& argument : arguments) {
        QString value;
        if (argument.compare("-no-ui", Qt::CaseInsensitive) == 0) {
            c.m_noUI = true;
        } else if (takeOption(argument, "-f:", value)) {
            if (value.isEmpty()) {
                c.m_error = QStringLiteral("The option -f: needs a file name.");
                return c;
            }
            c.addPath(value);
        } else if (takeOption(argument, "-s:", value)) {
            if (value.trimmed().isEmpty()) {
                c.m_error = QStringLiteral("The option -s: needs a setting name.");
                return c;
            }
            if (!c.m_setting.isEmpty()) {
                c.m_error = QStringLiteral("Only one setting (-s:) may be given.");
                return c;
            }
            c.m_setting = value.trimmed();
        } else if (takeOption(argument, "-server:", value)) {
            if (value.isEmpty()) {
                c.m_error = QStringLiteral("The option -server: needs a link name.");
                return c;
            }
            c.m_hasServer = true;
            c.m_server = value;
        } else if (takeOption(argument, "-clientpid:", value)) {
            bool ok = false;
            const qint64 pid = value.toLongLong(&ok, 10);
            if (!ok || pid <= 0) {
                c.m_error = QString("The option -clientpid: needs a process id, not \"%1\".").arg(value);
                return c;
            }
            c.m_hasClientPid = true;
            c.m_clientPid = pid;
        } else if (argument.startsWith('-')) {
            c.m_error = QString("Unknown option \"%1\".").arg(argument);
            return c;
        } else if (!argument.isEmpty()) {
            c.addPath(argument);
        }
    }
    if (c.m_noUI && !c.isServer()) {
        if (c.m_setting.isEmpty())
            c.m_error = QStringLiteral("-no-ui needs a setting to render with (-s:NAME).");
        else if (c.m_files.isEmpty() && c.m_missing.isEmpty() && !c.m_emptyFolders.isEmpty()) {
            c.m_error = c.m_emptyFolders.size() == 1
                            ? QString("The folder '%1' holds no JPEG or TIFF file to render.")
                                  .arg(c.m_emptyFolders.first())
                            : QString("The folders '%1' hold no JPEG or TIFF file to render.")
                                  .arg(c.m_emptyFolders.join("', '"));
            c.m_errorNeedsUsage = false;
        } else if (c.m_files.isEmpty() && c.m_missing.isEmpty())
            c.m_error = QStringLiteral("-no-ui needs image files or folders to render.");
    }
    return c;
}

} // namespace lustrane
