#pragma once

#include <QString>
#include <QStringList>

namespace lustrane {

// Appends what copying the settings folder oldFolder into newFolder needs: the folders
// to create (a folder before its sub-folders) and the files to copy (a folder's files
// before its sub-folders). Caches (".xml", ".dat") and the "reports" queue stay behind.
void collectUserFolderCopy(const QString& oldFolder, const QString& newFolder, QStringList& folders,
                           QStringList& files);

// Creates the folders and copies the files, asking before replacing one. Each file is
// written under a temporary name and renamed when whole; nothing in oldFolder is ever
// changed. False, after a warning, when the copy cannot be done: a target inside the old
// folder, a folder that cannot be made, or a file that cannot be written (read-only
// place, full disk); files already copied stay. "Stop" at a question counts as done.
bool copyUserFolderContents(const QString& oldFolder, const QString& newFolder, const QStringList& folders,
                            const QStringList& files);

} // namespace lustrane
