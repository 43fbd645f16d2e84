/*
 * Walks the source folders, reads each .h and .cpp file line by line and picks out quoted includes
 * that begin with "ui/". Each hit becomes two folder names, whose ranks in one ordered list decide
 * whether the dependency is permitted.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// Inside ui/ the folders depend one way: common <- preview, controls, presets
// <- inpreview, reflectionmaps, prefs <- panels <- window. Below ui/ nothing includes ui/.
TEST(UiLayeringTest, NoFileIncludesAFolderAboveItsOwn) {
    const QStringList order = {"common", "preview|controls|presets", "inpreview|reflectionmaps|prefs", "panels",
                               "window"};
    // Folders joined by | share a rank, so they may include one another. A name found nowhere
    // gives -1.
    const auto rank = [&](const QString& folder) {
        for (int i = 0; i < order.size(); ++i)
            if (order[i].split('|').contains(folder))
                return i;
        return -1;
    };
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    int checked = 0;
    const QString root = QStringLiteral(LUSTRANE_SOURCE_DIR);
    for (const QString& top :
         {QStringLiteral("ui"), QStringLiteral("app"), QStringLiteral("render"), QStringLiteral("effects"),
          QStringLiteral("filter"), QStringLiteral("presets")}) {
        QDirIterator it(root + "/" + top, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            const QStringList parts = relative.split('/');
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            ++checked;
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
                const QRegularExpressionMatch m = include.match(line);
                if (!m.hasMatch() || !m.captured(1).startsWith("ui/"))
                    continue;
                const QString target = m.captured(1);
                ASSERT_EQ(top, "ui") << relative.toStdString() << " includes " << target.toStdString();
                // parts[0] is "ui", so value(1) is the subfolder, or the file name for a file
                // lying directly in ui/, which ranks -1 and fails the next check.
                const int own = rank(parts.value(1));
                const int theirs = rank(target.split('/').value(1));
                EXPECT_GE(own, 0) << relative.toStdString() << " lies in no known ui folder";
                // A file in controls (1) may include common (0), but one in common may not include
                // panels (3).
                EXPECT_LE(theirs, own) << relative.toStdString() << " includes " << target.toStdString();
            }
        }
    }
    // With a wrong root the loops would find no files and pass without testing anything.
    EXPECT_GT(checked, 10);
}
