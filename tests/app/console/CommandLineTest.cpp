/*
 * Checks how a list of arguments becomes a setting name, files and server details, or a refusal
 * with an error text. The tests lay down empty files in a temporary folder, because the expected
 * lists depend on what is on disk: a file, a folder or nothing. An accepted line is judged by its
 * getters, a refused one by its error.
 */
#include "app/console/CommandLine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lustrane;

namespace {

void touch(const QString& path) {
    QFile f(path);
    // A failure here leaves just this helper, not the calling test, which goes on without the
    // file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(CommandLineTest, ReadsOptionsFilesAndFolders) {
    QTemporaryDir dir;
    touch(dir.filePath("b.jpg"));
    touch(dir.filePath("a.TIF"));
    touch(dir.filePath("notes.txt"));
    QDir(dir.path()).mkdir("sub");
    touch(dir.filePath("sub/c.tiff"));
    touch(dir.filePath("sub/d.png"));
    const QString a = QDir(dir.path()).absoluteFilePath("a.TIF");
    const QString b = QDir(dir.path()).absoluteFilePath("b.jpg");
    const QString c = QDir(dir.path()).absoluteFilePath("sub/c.tiff");

    const CommandLine cl = CommandLine::parse({"-NO-UI", "-s:Metal, Gold", "-f:" + b, dir.filePath("sub"),
                                               dir.filePath("missing.jpg")});
    ASSERT_FALSE(cl.isRefused()) << cl.error().toStdString();
    EXPECT_TRUE(cl.noUI());
    EXPECT_EQ(cl.settingName(), "Metal, Gold");
    // b comes from -f: and c from the folder, whose d.png is left out. The path that does not
    // exist is no cause for refusal; it goes to missingFiles.
    EXPECT_EQ(cl.files(), (QStringList{b, c}));
    EXPECT_EQ(cl.missingFiles(), QStringList{dir.filePath("missing.jpg")});
    EXPECT_FALSE(cl.isServer());

    // A folder gives its JPEG and TIFF files in name order.
    EXPECT_EQ(CommandLine::parse({dir.path()}).files(), (QStringList{a, b}));

    const CommandLine server = CommandLine::parse({"-server:12_345", "-clientpid:345"});
    ASSERT_FALSE(server.isRefused());
    EXPECT_TRUE(server.isServer());
    EXPECT_EQ(server.serverName(), "12_345");
    EXPECT_EQ(server.clientPid(), 345);
    EXPECT_TRUE(CommandLine::parse({}).files().isEmpty());
}

TEST(CommandLineTest, RefusesWhatItCannotDo) {
    QTemporaryDir dir;
    touch(dir.filePath("x.jpg"));
    const QString x = dir.filePath("x.jpg");
    // mentions is text the error must contain. A setting name of blanks counts as empty even when
    // a file is given, and -no-ui is refused both without a setting and without files.
    const struct {
        QStringList arguments;
        const char* mentions;
    } cases[] = {
        {{"-bogus"}, "-bogus"},
        {{"-f:"}, "-f:"},
        {{"-s:"}, "-s:"},
        {{"-s:  ", x}, "-s:"},
        {{"-s:A", "-s:B", x}, "Only one"},
        {{"-server:"}, "-server:"},
        {{"-clientpid:12ab"}, "12ab"},
        {{"-clientpid:-4"}, "-4"},
        {{"-no-ui", x}, "-s:"},
        {{"-no-ui", "-s:Brick Wall"}, "files"},
    };
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.arguments);
        EXPECT_TRUE(cl.isRefused()) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(cl.error().contains(c.mentions)) << cl.error().toStdString();
    }
}
