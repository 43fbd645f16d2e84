/*
 * Copies a user folder in two passes: one walks the old tree and lists the folders to create and
 * the files to copy, the other creates those folders and writes the files. The second pass must
 * get the same two folders as the first, because it works out each target from the file's path
 * below the old folder. Its questions and warnings go through preferencesQuestions(), and its
 * result tells whether the change of folder may stand.
 */
#include "ui/prefs/UserFolderCopy.h"

#include "ui/prefs/PreferencesQuestions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lustrane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

// Whole or not at all: the data goes to a temporary file beside the target, which
// replaces the target only once every byte is written.
enum class CopyResult { Done, Unreadable, Unwritable };

// Fills error only together with Unwritable; for the other results the caller's string is left
// alone.
CopyResult copyWhole(const QString& from, const QString& to, QString& error) {
    QFile source(from);
    // The source is opened first, so an unreadable file never touches the target.
    if (!source.open(QIODevice::ReadOnly))
        return CopyResult::Unreadable;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        error = target.errorString();
        return CopyResult::Unwritable;
    }
    QByteArray chunk;
    // Reads at most 1 MiB (1 << 20 bytes) per round, so a large file is never held in memory
    // whole; 2.5 MiB takes three rounds. An empty file skips the loop, and the commit below still
    // creates an empty target.
    while (!source.atEnd()) {
        chunk = source.read(1 << 20);
        // An empty read counts as a failure only when the source reports an error. Cancelling
        // discards the temporary file, so an existing target keeps its old content.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return CopyResult::Unreadable;
        }
        if (target.write(chunk) != chunk.size()) {
            error = target.errorString();
            target.cancelWriting();
            return CopyResult::Unwritable;
        }
    }
    // Buffered data is flushed and the rename happens here, so a write can still fail after every
    // write call succeeded.
    if (!target.commit()) {
        error = target.errorString();
        return CopyResult::Unwritable;
    }
    return CopyResult::Done;
}

bool isSameOrInside(const QString& path, const QString& folder) {
    const QString a = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString b = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps siblings apart: "/data/user2" starts with "/data/user" but is not
    // inside it, while "/data/user/new" is.
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

} // namespace

// Only appends, so the lists should be empty at the outermost call; the recursion relies on this
// to gather the whole tree in them. A missing old folder adds nothing, not even the new folder.
void collectUserFolderCopy(const QString& oldFolder, const QString& newFolder, QStringList& folders,
                           QStringList& files) {
    const QDir old(oldFolder);
    if (!old.exists())
        return;
    // Listed before the recursion below, which is what puts a parent ahead of its sub-folders.
    if (!QDir(newFolder).exists())
        folders << newFolder;
    const QFileInfoList plain = old.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : plain) {
        const QString name = file.fileName();
        if (!name.contains(QLatin1String(".xml")) && !name.contains(QLatin1String(".dat")))
            files << file.absoluteFilePath();
    }
    // Leaving out symbolic links keeps the recursion from running in a loop or out of the old
    // folder.
    const QFileInfoList subs = old.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                 QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subs) {
        // The statistics queue stays with the roaming folder.
        if (sub.fileName() == QLatin1String("reports"))
            continue;
        // Both paths grow by the same name, so "/a/x" is matched with "/b/x" at each depth.
        collectUserFolderCopy(sub.absoluteFilePath(), newFolder + QLatin1Char('/') + sub.fileName(), folders,
                              files);
    }
}

bool copyUserFolderContents(const QString& oldFolder, const QString& newFolder, const QStringList& folders,
                            const QStringList& files) {
    PreferencesQuestions& ask = preferencesQuestions();
    // Copying a folder into itself would copy the copies.
    if (QDir(oldFolder).exists() && isSameOrInside(newFolder, oldFolder)) {
        ask.warn(tr("The new user folder '%1' lies inside the current one. No files copied. Reverting to "
                    "original user folder location.")
                     .arg(QDir::toNativeSeparators(newFolder)));
        return false;
    }
    // A failure does not end the loop, but it stops the copy before the first file. Folders
    // created by then remain.
    bool created = true;
    for (const QString& folder : folders) {
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            created = false;
    }
    if (!created) {
        ask.warn(
            tr("Unable to create subfolders. No files copied. Reverting to original user folder location. "
               "Make sure you have permission to write to '%1'.")
                .arg(newFolder));
        return false;
    }
    // Both paths are made absolute and cleaned the same way, so the root is an exact prefix of
    // each source. With the root "/home/u/old" (11 characters), "/home/u/old/sub/a.txt" is cut at
    // 12, past the slash, and leaves "sub/a.txt".
    const QString oldRoot = QDir::cleanPath(QFileInfo(oldFolder).absoluteFilePath());
    // Replace All clears this for the rest of the run; later files then overwrite without a
    // question.
    bool askBeforeReplacing = true;
    for (const QString& file : files) {
        const QString source = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        const QString relative = source.mid(oldRoot.size() + 1);
        const QString target = newFolder + QLatin1Char('/') + relative;
        if (askBeforeReplacing && QFileInfo::exists(target)) {
            // Stop leaves the remaining files uncopied yet returns true, so the new folder is
            // kept. The breaks leave only the switch and go on to the copy, whereas continue moves
            // to the next file.
            switch (ask.askReplace(QFileInfo(file).fileName())) {
            case ReplaceAnswer::Stop:
                return true;
            case ReplaceAnswer::Skip:
                continue;
            case ReplaceAnswer::ReplaceAll:
                askBeforeReplacing = false;
                break;
            case ReplaceAnswer::Replace:
                break;
            }
        }
        QString error;
        const CopyResult result = copyWhole(source, target, error);
        // A file that cannot be read is passed over, as before the move.
        if (result == CopyResult::Unwritable) {
            // A full disk or a read-only place: the new location would hold part of the
            // content, so the move is refused; the old folder is as it was.
            ask.warn(tr("Unable to copy '%1' to '%2': %3. Reverting to original user folder location; "
                        "nothing was removed from '%4'.")
                         .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target), error,
                              QDir::toNativeSeparators(oldFolder)));
            return false;
        }
    }
    return true;
}

} // namespace lustrane
