/*
 * Walks the arguments twice: first for a help option alone, then in order, where options set
 * fields and plain arguments go to addPath(), which sorts them into files, missing paths and
 * folder findings. The first bad argument stops the walk with its reason in m_error, so a refused
 * object may be only partly filled. What -no-ui requires is checked after the walk, since the
 * setting and the files may come in either order.
 */
#include "app/console/CommandLine.h"

#include "app/codecs/ImageIO.h"

#include <QDir>
#include <QFileInfo>

namespace lustrane {

namespace {

// Matches a prefix and hands back the rest unchanged: "-S:Wood" for "-s:" gives "Wood". A bare
// "-s:" also matches, with an empty value, so callers test for that. The colon belongs to the
// prefix and keeps "-server:" from being taken for "-s:". Without a match, value stays as it was.
bool takeOption(const QString& argument, const char* option, QString& value) {
    const QString name = QString::fromLatin1(option);
    if (!argument.startsWith(name, Qt::CaseInsensitive))
        return false;
    value = argument.mid(name.size());
    return true;
}


} // namespace

// Compares the whole argument, so "-H" asks for help but "-hello" does not and is refused by
// parse() as unknown.
bool CommandLine::isHelpOption(const QString& argument) {
    for (const char* option : {"--help", "-help", "-h", "-?"})
        if (argument.compare(QLatin1String(option), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: lustrane7 [-s:SETTING] [-f:FILE | FILE | FOLDER]...\n"
        "       lustrane7 -no-ui -s:SETTING (-f:FILE | FILE | FOLDER)...\n"
        "       lustrane7 --help\n"
        "Applies an image effect to JPEG and TIFF files. Without -no-ui the filter window opens on\n"
        "the files (it needs a display); OK renders each file and writes the result over it.\n"
        "  -no-ui      render every file with the setting and write each result back over its\n"
        "              file, without a window or a display; -s: is then required\n"
        "  -s:SETTING  the setting: a preset as \"Category, Name\" or \"Name\" (the user's presets\n"
        "              first, then the factory presets) or an effect's name (\"Brick Wall\")\n"
        "  -f:FILE     a file to work on, also one whose name starts with '-'\n"
        "  FOLDER      stands for the JPEG and TIFF files directly inside it\n"
        "  -h, --help  show this text\n"
        "The effects are the 33 names of the window's effect switcher (Animal Fur, Backlight, ...,\n"
        "Wood; README.md lists them under \"Effects and presets\"). The factory presets are the files\n"
        "\"Effect__Preset Name.f1s\" in Vantroke/Lustrane 7/Lustrane of the data folder\n"
        "($LUSTRANE_APPDATA, else ../share beside the program's folder; resources/Presets in the\n"
        "sources); the window's presets tree shows them.\n"
        "Exit status: 0 every file rendered and saved (or the window cancelled); 1 a file missing\n"
        "or failed to load, render or save; 2 a refused command line; 3 no usable setting of that\n"
        "name; 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP.\n");
}

// Duplicates are kept: a path given twice is listed twice. exists() follows links, so a dangling
// link given directly counts as missing, while one found inside a folder goes to m_brokenLinks.
void CommandLine::addPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        m_missing << path;
        return;
    }
    if (info.isDir()) {
        const QDir dir(info.absoluteFilePath());
        // Sorted by name, so the batch order does not depend on the file system. Subfolders and
        // hidden files are not listed.
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        // A link whose target is gone is no file to Qt; it is named, not silently left out.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::System, QDir::Name))
            if (entry.isSymLink() && !entry.exists())
                m_brokenLinks << entry.absoluteFilePath();
        bool found = false;
        for (const QString& name : names) {
            if (ImageIO::isSupportedName(name)) {
                m_files << dir.absoluteFilePath(name);
                found = true;
            } else {
                m_passedOver << dir.absoluteFilePath(name);
            }
        }
        // A folder with only other files, say notes.txt, lands here too, besides its files being
        // in m_passedOver.
        if (!found)
            m_emptyFolders << path;
        return;
    }
    // A file named directly is taken whatever its extension; only folder contents are filtered by
    // name.
    m_files << info.absoluteFilePath();
}

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    // Help wins wherever it stands, even after an argument that would be refused: "-bogus --help"
    // still shows the help.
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
            // An empty m_setting can stand for "none given yet" because blank values were refused
            // just above.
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
            // Base 10 only, so "0x10" fails, as does an empty value; zero and negative numbers are
            // refused below.
            const qint64 pid = value.toLongLong(&ok, 10);
            if (!ok || pid <= 0) {
                c.m_error = QString("The option -clientpid: needs a process id, not \"%1\".").arg(value);
                return c;
            }
            c.m_hasClientPid = true;
            c.m_clientPid = pid;
        } else if (argument.startsWith('-')) {
            // Must come after all known options, since each of them starts with '-' as well.
            c.m_error = QString("Unknown option \"%1\".").arg(argument);
            return c;
        } else if (!argument.isEmpty()) {
            c.addPath(argument);
        }
    }
    // A server run needs neither setting nor files here. A missing path also lets the command line
    // through with no files at all, and the caller finds it in missingFiles().
    if (c.m_noUI && !c.isServer()) {
        if (c.m_setting.isEmpty())
            c.m_error = QStringLiteral("-no-ui needs a setting to render with (-s:NAME).");
        else if (c.m_files.isEmpty() && c.m_missing.isEmpty() && !c.m_emptyFolders.isEmpty()) {
            c.m_error =
                c.m_emptyFolders.size() == 1
                    ? QString("The folder '%1' holds no JPEG or TIFF file.").arg(c.m_emptyFolders.first())
                    : QString("The folders '%1' hold no JPEG or TIFF file.")
                          .arg(c.m_emptyFolders.join("', '"));
            // The call was well formed and the message names the folders, so the usage would add
            // nothing.
            c.m_errorNeedsUsage = false;
        } else if (c.m_files.isEmpty() && c.m_missing.isEmpty())
            c.m_error = QStringLiteral("-no-ui needs image files or folders to render.");
    }
    return c;
}

} // namespace lustrane
