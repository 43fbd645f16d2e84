/*
 * Checks the readers of stored window values, which turn bytes or variants from the settings into
 * usable data or refuse them. Each is given a sound value first, then damaged ones, because
 * settings may hold anything. Splitter sizes and screen arrangements come back as optionals, while
 * integers and page names fall back to a given number or -1.
 */
#include "tests/ui/UiTestSupport.h"

#include "ui/window/WindowStateValues.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QLabel>
#include <QSplitter>

using namespace lustrane;

namespace {

// A splitter state as QSplitter writes it, with the given sizes.
QByteArray splitterState(const QList<int>& sizes, qint32 magic = 0xff, qint32 version = 1) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes the stream format, so the bytes do not change with the Qt version the test is built
    // with.
    out.setVersion(QDataStream::Qt_5_0);
    out << magic << version << sizes << true << qint32(5) << true << qint32(Qt::Vertical);
    return bytes;
}

} // namespace

TEST(WindowStateValues, ASplitterStateGivesItsSizesOnlyWhenSound) {
    // QSplitter and QLabel are widgets and cannot be created before an application object exists.
    lustrane::test::ensureUiApplication();
    // What the window writes itself reads back.
    QSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QLabel("preview"));
    splitter.addWidget(new QLabel("strip"));
    splitter.resize(300, 600);
    splitter.setSizes({480, 110});
    const std::optional<QList<int>> own = splitterSizes(splitter.saveState(), 2);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, (QList<int>{480, 110}));

    // One folded pane is sound, as in {610, 0}, but {0, 0} would show nothing. The cut at 14 bytes
    // falls inside the first size: magic, version and list count take 12.
    struct Case {
        const char* what;
        QByteArray state;
        bool read;
    } cases[] = {
        {"sound", splitterState({500, 110}), true},
        {"a strip folded away", splitterState({610, 0}), true},
        {"empty", QByteArray(), false},
        {"garbage", QByteArray("\x01\x02\x03garbage", 10), false},
        {"another magic", splitterState({500, 110}, 0xfe), false},
        {"a later version", splitterState({500, 110}, 0xff, 7), false},
        {"negative", splitterState({-5000000, 110}), false},
        {"out of range", splitterState({500, 2000000000}), false},
        {"three panes", splitterState({200, 200, 200}), false},
        {"one pane", splitterState({600}), false},
        {"all folded", splitterState({0, 0}), false},
        {"cut short", splitterState({500, 110}).left(14), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitterSizes(c.state, 2).has_value(), c.read) << c.what;
}

TEST(WindowStateValues, ScreensIntsAndPagesReadOnlyWhatIsSane) {
    const QList<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(screenArrangement(writeScreenArrangement(screens)), screens);
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        // Claims a billion rectangles but holds one, so the count cannot be trusted for reading or
        // allocating.
        out << qint32(1000000000) << QRect(0, 0, 10, 10);
    }
    QByteArray enormousRect = writeScreenArrangement({QRect(0, 0, 2000000000, 10)});
    // An empty arrangement is refused too, although the writer produces it without complaint.
    for (const QByteArray& bad : {QByteArray(), QByteArray("xx"), writeScreenArrangement({}), huge,
                                  enormousRect, writeScreenArrangement(screens).left(12)})
        EXPECT_FALSE(screenArrangement(bad)) << bad.toHex().toStdString();

    struct IntCase {
        QVariant stored;
        int expected;
    } ints[] = {{QVariant(3), 3},       {QVariant("4"), 4},   {QVariant(-1), 0},
                {QVariant("99999999999"), 0}, {QVariant("three"), 0}, {QVariant(), 0}};
    // The range is 0 to 4, so "4" is accepted as text, while -1 and a number too large for an int
    // give the fallback 0.
    for (const IntCase& c : ints)
        EXPECT_EQ(storedInt(c.stored, 0, 4, 0), c.expected) << c.stored.toString().toStdString();

    const QStringList pages{"Pattern", "Colour", "Lighting"};
    // Pages are stored by title, since the same index means another page in another effect.
    EXPECT_EQ(storedPageIndex(QVariant("Lighting"), pages), 2);
    EXPECT_EQ(storedPageIndex(QVariant("Bricks"), pages), -1) << "another effect's page";
    EXPECT_EQ(storedPageIndex(QVariant(2), pages), -1) << "an index is no page";
    EXPECT_EQ(storedPageIndex(QVariant(QString()), pages), -1);
}
