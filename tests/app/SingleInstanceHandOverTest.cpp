#include "app/SingleInstanceHandOver.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

using namespace lustrane;

namespace {

QString uniqueApplicationName() { return QString("Lustrane test %1").arg(getpid()); }

} // namespace

TEST(SingleInstanceHandOverTest, BlockEncodingRoundTripsAndSurvivesDamage) {
    const QStringList files = {"/a/b.jpg", QString::fromUtf8("/ünï/cødé.tif"), ""};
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
    tooLong[0] = char(0xFF);
    tooLong[3] = char(0x7F);
    EXPECT_TRUE(SingleInstanceHandOver::decode(tooLong).isEmpty());
    EXPECT_TRUE(SingleInstanceHandOver::decode("ab").isEmpty());
}

TEST(SingleInstanceHandOverTest, ASecondLaunchHandsItsFilesToTheRunningInstance) {
    test::ensureTestApplication();
    const QString appName = uniqueApplicationName();

    auto running = std::make_unique<SingleInstanceHandOver>(appName);
    ASSERT_FALSE(running->handOverOrBecomeInstance({"/first.jpg"}));
    {
        SingleInstanceHandOver second(appName);
        EXPECT_TRUE(second.handOverOrBecomeInstance({"/x.jpg", "/y.tif"}));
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
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(received, (QStringList{"/x.jpg", "/y.tif", "/z.jpg"}));
    EXPECT_TRUE(running->takeFiles().isEmpty());

    // When the running instance ends, the next launch becomes the instance.
    running.reset();
    SingleInstanceHandOver next(appName);
    EXPECT_FALSE(next.handOverOrBecomeInstance({"/again.jpg"}));
}
