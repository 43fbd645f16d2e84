/*
 * Plays several program launches inside one process, using one hand-over object per launch. The
 * first object for a given name and display becomes the instance and gets false; later ones get
 * true and leave their files for it, to be collected through its signal or by takeFiles(). That
 * object must stay alive while others hand over. The encoding of the file list and the naming of
 * the shared block are also tested on their own.
 */
#include "app/SingleInstanceHandOver.h"
#include "TestApplication.h"
#include "app/FileNameCodec.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

using namespace lustrane;

namespace {

// The process ID keeps test programs running side by side, and a real running copy, out of each
// other's blocks.
QString uniqueApplicationName() {
    return QString("Lustrane test %1").arg(getpid());
}

} // namespace

TEST(SingleInstanceHandOverTest, BlockEncodingRoundTripsAndSurvivesDamage) {
    const QStringList files = {"/a/b.jpg", QString::fromUtf8("/ünï/cødé.tif"), ""};
    // The limit here is ample, so even the empty name must come back. The later limit of 19 bytes
    // has room for the 8-byte first name but not for the second.
    const QByteArray block = SingleInstanceHandOver::encode(files, 1 << 20);
    EXPECT_EQ(SingleInstanceHandOver::decode(block), files);
    // Whatever does not fit is dropped whole.
    EXPECT_EQ(SingleInstanceHandOver::decode(SingleInstanceHandOver::encode(files, 4 + 4 + 8 + 3)),
              QStringList{"/a/b.jpg"});
    // Damaged counts never read outside the block.
    QByteArray damaged = block;
    damaged[4] = char(0xFF);
    damaged[5] = char(0xFF);
    EXPECT_TRUE(SingleInstanceHandOver::decode(damaged).isEmpty());
    QByteArray tooLong = block;
    // With 0x7F as its high byte the leading number is huge but still positive when read as
    // signed, so a test for negative values alone would not catch it.
    tooLong[0] = char(0xFF);
    tooLong[3] = char(0x7F);
    EXPECT_TRUE(SingleInstanceHandOver::decode(tooLong).isEmpty());
    EXPECT_TRUE(SingleInstanceHandOver::decode("ab").isEmpty());
}

// A file name is bytes: one that is no UTF-8 ("lat\xe9in.jpg" from a Latin-1 folder) reaches the
// window as the same bytes, so the file it names still opens there.
TEST(SingleInstanceHandOverTest, ANameThatIsNotUtf8KeepsItsBytes) {
    // Qt's usual UTF-8 decoding replaces an invalid byte such as 0xE9, after which encodeName()
    // could not restore it. The comparison below needs a codec that keeps such bytes.
    if (!installFileNameCodec())
        GTEST_SKIP() << "the locale's codec is neither UTF-8 nor ASCII";
    // A lone Latin-1 byte, bytes that cannot start or stand alone in UTF-8, and a well-formed name
    // that must not change either.
    const QByteArray names[] = {"/tmp/lat\xe9in.jpg", "/\xff\xfe/a\x80.tif", "/caf\xc3\xa9.jpg"};
    QStringList files;
    for (const QByteArray& bytes : names)
        files << QFile::decodeName(bytes);
    const QStringList back = SingleInstanceHandOver::decode(SingleInstanceHandOver::encode(files, 1 << 20));
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QFile::encodeName(back[i]), names[i]) << i;
}

TEST(SingleInstanceHandOverTest, ASecondLaunchHandsItsFilesToTheRunningInstance) {
    test::ensureTestApplication();
    const QString appName = uniqueApplicationName();

    // Held by pointer so that the instance can be ended partway through the test.
    auto running = std::make_unique<SingleInstanceHandOver>(appName);
    ASSERT_FALSE(running->handOverOrBecomeInstance({"/first.jpg"}));
    {
        // Both senders are gone before the instance looks, so the files have to outlast the
        // objects that sent them. The third launch must add to the waiting list, not replace it.
        SingleInstanceHandOver second(appName);
        EXPECT_TRUE(second.handOverOrBecomeInstance({"/x.jpg", "/y.tif"}));
        EXPECT_EQ(second.runningInstance(), getpid());
        const QString message = second.handOverMessage("Lustrane 7", 2);
        EXPECT_TRUE(message.contains("handed 2 files over")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString("process %1").arg(getpid()))) << message.toStdString();
        EXPECT_TRUE(message.contains(SingleInstanceHandOver::currentDisplay())) << message.toStdString();
        SingleInstanceHandOver third(appName);
        EXPECT_TRUE(third.handOverOrBecomeInstance({"/z.jpg"}));
    }
    // The once-a-second check delivers them.
    QStringList received;
    QEventLoop loop;
    QObject::connect(running.get(), &SingleInstanceHandOver::filesReceived, [&](const QStringList& f) {
        received = f;
        loop.quit();
    });
    // Ends the loop if no signal comes, so a failure shows as an empty list instead of a hang.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    // The handler overwrites its list and quits at the first signal, so all three files must
    // arrive together and in order. The instance's own "/first.jpg" is not among them.
    EXPECT_EQ(received, (QStringList{"/x.jpg", "/y.tif", "/z.jpg"}));
    EXPECT_TRUE(running->takeFiles().isEmpty());

    EXPECT_TRUE(running->handOverMessage("Lustrane 7", 2).contains(QString("process %1").arg(getpid())));

    // When the running instance ends, the next launch becomes the instance.
    running.reset();
    SingleInstanceHandOver next(appName);
    EXPECT_FALSE(next.handOverOrBecomeInstance({"/again.jpg"}));
}

TEST(SingleInstanceHandOverTest, TheKeyNamesUserAndDisplay) {
    // The screen number and a "unix" host are dropped, so ":0.1" and "unix:0" both mean ":0",
    // while another host stays part of the name. Wayland counts only when no X11 display is set.
    struct Case {
        const char* x11;
        const char* wayland;
        const char* display;
    } cases[] = {
        {":0", "", ":0"},
        {":0.1", "", ":0"},
        {"unix:0", "", ":0"},
        {":1", "wayland-0", ":1"},
        {"localhost:10.0", "", "localhost:10"},
        {"", "wayland-0", "wayland:wayland-0"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstanceHandOver::displayOf(c.x11, c.wayland), QString(c.display))
            << c.x11 << c.wayland;

    const QString key = SingleInstanceHandOver::blockName("Lustrane 7", 1000, ":0");
    EXPECT_NE(key, SingleInstanceHandOver::blockName("Lustrane 7", 1001, ":0")) << "another user";
    EXPECT_NE(key, SingleInstanceHandOver::blockName("Lustrane 7", 1000, ":1")) << "another display";
    EXPECT_NE(key, SingleInstanceHandOver::blockName("Lustrane 7", 1000, "wayland:wayland-0"));
    EXPECT_NE(SingleInstanceHandOver::blockName("Lustrane 7", 1000, ""), key);
}

TEST(SingleInstanceHandOverTest, ALaunchOnAnotherDisplayBecomesAnInstanceOfItsOwn) {
    test::ensureTestApplication();
    // The suffix separates this test from the previous one, which has the same process ID and so
    // the same base name.
    const QString appName = uniqueApplicationName() + " displays";
    SingleInstanceHandOver onFirst(appName, ":0");
    ASSERT_FALSE(onFirst.handOverOrBecomeInstance({}));
    SingleInstanceHandOver onSecond(appName, ":1");
    EXPECT_FALSE(onSecond.handOverOrBecomeInstance({"/other.jpg"})) << "its files stay with its own window";
    SingleInstanceHandOver sameDisplay(appName, ":0");
    EXPECT_TRUE(sameDisplay.handOverOrBecomeInstance({"/same.jpg"}));
    // takeFiles() fetches directly, so no event loop has to run here.
    EXPECT_EQ(onFirst.takeFiles(), QStringList{"/same.jpg"});
    EXPECT_TRUE(onSecond.takeFiles().isEmpty());
}
