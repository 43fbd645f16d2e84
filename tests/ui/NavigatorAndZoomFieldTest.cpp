/*
 * Checks the navigator thumbnail and the zoom field as live widgets, without a window around them.
 * The navigator tests give the widget a fake host, call NewImage so that it reads a picture
 * through that host, and then examine its geometry, its signals or a grab of its pixels. The zoom
 * tests put the field into a combo box and send it key and focus events, so the field's text, the
 * box's items and the current index are checked together. Both halves need the application object
 * before a widget is constructed, and the helper structs see to that.
 */
#include "UiTestSupport.h"

#include "tests/render/FakeHostAdapter.h"
#include "ui/common/UsageMaps.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/preview/ZoomLineEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// One image of the given size whose reads fill a colour, or fail.
struct NavigatorHost {
    explicit NavigatorHost(int w, int h, VTResult readResult = kResultDone) {
        ensureUiApplication();
        host.imageBounds = host.wholeBounds = host.maskRect = Rect(0, 0, w, h);
        host.names[1] = QStringLiteral("a.jpg");
        // The lambda keeps its own copy of readResult, because it runs after the constructor's
        // argument is gone.
        host.onReadInput = [readResult](VTImageBuffer& b, const IntSize&) {
            if (readResult != kResultDone) {
                // 0xee gives 238 in each channel. A widget that drew the buffer in spite of the
                // failure would show that grey, which cannot be mistaken for the canvas's 41.
                std::memset(b.data, 0xee, std::size_t(b.rowBytes) * b.bounds.height());
                return readResult;
            }
            for (std::int32_t y = b.bounds.top; y < b.bounds.bottom; ++y) {
                uchar* p = b.pixelAddress(b.bounds.left, y);
                for (std::int32_t x = 0; x < b.bounds.width(); ++x, p += 3) {
                    p[0] = 200;
                    p[1] = 60;
                    p[2] = 10;
                }
            }
            return kResultDone;
        };
    }
    FakeHostAdapter host;
};

} // namespace

TEST(ThumbnailWidgetTest, PlacesThePictureOnTheCanvas) {
    struct Case {
        int w, h;
        // The second corner is the picture's exclusive edge. For 4000 x 3000 the height is 257 *
        // 3000 / 4000 = 192.75, cut to 192, and the top is (257 - 192) / 2 = 32, so the edge lies
        // at 224. QRect counts both corners, so width() gives 258, one more than the pixels. For
        // 10000 x 10 the height would be 0.257 and is held at 1.
        QRect picture; // inclusive form
    } cases[] = {
        {4000, 3000, QRect(QPoint(0, 32), QPoint(257, 224))},
        {10000, 10, QRect(QPoint(0, 128), QPoint(257, 129))},
        {3000, 4000, QRect(QPoint(32, 0), QPoint(224, 257))},
    };
    for (const Case& c : cases) {
        NavigatorHost h(c.w, c.h);
        ThumbnailWidget navigator(&h.host, nullptr, 260);
        navigator.resize(260, 260);
        navigator.NewImage();
        EXPECT_EQ(navigator.canvasRect(), Rect(0, 0, 257, 257));
        EXPECT_EQ(navigator.pictureRect(), c.picture) << c.w << "x" << c.h;
        // Before setCurrentRectangle is called, the footprint covers the whole picture, in the
        // size that is one larger than the pixels.
        EXPECT_EQ(navigator.navigatorRect(),
                  QRectF(c.picture.left(), c.picture.top(), c.picture.width(), c.picture.height()));
    }
}

TEST(ThumbnailWidgetTest, PressesAskTheViewToRecentreOnce) {
    NavigatorHost h(4000, 3000);
    ThumbnailWidget navigator(&h.host, nullptr, 260);
    navigator.resize(260, 260);
    QSignalSpy recentred(&navigator, &ThumbnailWidget::viewRecentered);
    // Before a picture exists a press does nothing.
    QTest::mousePress(&navigator, Qt::LeftButton, {}, QPoint(128, 128));
    EXPECT_EQ(recentred.count(), 0);
    navigator.NewImage();
    // The count is kept outside the widget and may already be above zero, so the test compares
    // against this starting value.
    const int used = uiUsageCounts().value("NavigatorUsed");
    struct Case {
        QPoint at;
        // Expected centre as a fraction of the picture, measured from its middle at (128, 128). A
        // press at x = 0 gives (0 - 128) / 258 + 0.5. A press at y = 10 lies above the picture's
        // top at 32; (10 - 128) / 193 + 0.5 would be negative and is held at 0.
        double rx, ry;
        // The second case repeats the first position, so the view is already there and no signal
        // may follow.
        bool emitted;
    } cases[] = {
        {{128, 128}, 0.5, 0.5, true},
        {{128, 128}, 0.5, 0.5, false},
        {{0, 128}, -128.0 / 258 + 0.5, 0.5, true},
        {{128, 10}, 0.5, 0.0, true},
    };
    int emitted = 0;
    for (const Case& c : cases) {
        QTest::mousePress(&navigator, Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(&navigator, Qt::LeftButton, {}, c.at);
        emitted += c.emitted;
        ASSERT_EQ(recentred.count(), emitted) << c.at.x() << "," << c.at.y();
        if (c.emitted) {
            EXPECT_DOUBLE_EQ(recentred.last().at(0).toDouble(), c.rx);
            EXPECT_DOUBLE_EQ(recentred.last().at(1).toDouble(), c.ry);
        }
    }
    EXPECT_EQ(uiUsageCounts().value("NavigatorUsed"), used + emitted);
    // The right button does nothing.
    QTest::mousePress(&navigator, Qt::RightButton, {}, QPoint(200, 200));
    EXPECT_EQ(recentred.count(), emitted);
}

TEST(ThumbnailWidgetTest, DrawsTheFootprintAndAFailedReadAsGrey) {
    for (VTResult read : {kResultDone, kResultFailed}) {
        NavigatorHost h(4000, 3000, read);
        ThumbnailWidget navigator(&h.host, nullptr, 260);
        navigator.resize(260, 260);
        navigator.NewImage();
        // The footprint is given in image pixels: the middle half of the image in both directions.
        navigator.setCurrentRectangle(QRectF(1000, 750, 2000, 1500));
        QTest::qWait(5);
        const QImage shot = navigator.grab().toImage();
        shot.save(QDir::currentPath() + QStringLiteral("/preview-grabs/navigator-%1.png").arg(read));
        // Inside the picture: the image's colour, or the grey canvas after a failed read.
        const QColor inside(shot.pixel(20, 100));
        EXPECT_EQ(inside, read == kResultDone ? QColor(200, 60, 10) : QColor(41, 41, 41));
        // Above the picture the grey canvas, and the footprint's white outline.
        EXPECT_EQ(QColor(shot.pixel(100, 10)), QColor(41, 41, 41));
        // The outline's left side sits at 1000 × 258 / 4000 + 1 = 65.5 widget pixels.
        bool white = false;
        // A few columns around 65.5 are searched, because the outline falls between two pixels and
        // its exact column is not what is being tested.
        for (int x = 63; x <= 68; ++x)
            white = white || QColor(shot.pixel(x, 140)) == QColor(Qt::white);
        EXPECT_TRUE(white);
        // A point well inside the footprint must not be white, which shows that the rectangle is
        // outlined and not filled.
        EXPECT_NE(QColor(shot.pixel(100, 140)), QColor(Qt::white));
    }
}

TEST(ThumbnailWidgetTest, WithoutAnImageOnlyAnExplicitNewImageTriesAgain) {
    ensureUiApplication();
    FakeHostAdapter empty;
    ThumbnailWidget navigator(&empty, nullptr, 260);
    navigator.resize(260, 260);
    navigator.show();
    QTest::qWait(30);
    EXPECT_FALSE(navigator.hasPicture());
    EXPECT_TRUE(navigator.waitingForImage());
    // From here the host has an image, but nothing has told the widget. The repaint below must
    // leave it waiting, and NewImage must then succeed.
    empty.imageBounds = Rect(0, 0, 100, 100);
    empty.names[3] = "b.jpg";
    navigator.update();
    QTest::qWait(30);
    EXPECT_FALSE(navigator.hasPicture()) << "a paint tried again";
    navigator.NewImage();
    EXPECT_TRUE(navigator.hasPicture());
}

namespace {

// A zoom box with the window's fixed levels and the field as its line edit.
struct ZoomBox {
    ZoomBox() {
        box.setEditable(true);
        field = new ZoomLineEdit(nullptr);
        // The combo box takes ownership of the line edit, so the field pointer is only borrowed
        // and must not be deleted here.
        box.setLineEdit(field);
        field->setMaxLength(7);
        for (double z : {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0})
            box.addItem(ZoomLineEdit::zoomText(z), z);
        // Index 3 is 100%, the starting level on which the index and item checks below depend.
        box.setCurrentIndex(3);
    }
    QStringList texts() const {
        QStringList t;
        for (int i = 0; i < box.count(); ++i)
            t << box.itemText(i);
        return t;
    }
    // Made before the widgets: a test run alone has no application yet.
    struct ApplicationFirst {
        ApplicationFirst() { ensureUiApplication(); }
    } application;
    // Members are constructed in the order of declaration, so this must stay below the application
    // member.
    QComboBox box;
    ZoomLineEdit* field;
};

} // namespace

TEST(ZoomLineEditTest, TextsOfZoomsAndTypedValues) {
    const struct {
        double zoom;
        // Texts carry at most one decimal, and a zero decimal is dropped: 0.9996 is 99.96 percent,
        // rounds to 100.0 and reads "100%".
        const char* text;
    } zooms[] = {{0.125, "12.5%"}, {1.0, "100%"}, {0.3333, "33.3%"}, {0.9996, "100%"}, {32, "3200%"}};
    for (const auto& c : zooms)
        EXPECT_EQ(ZoomLineEdit::zoomText(c.zoom), QString(c.text));
    ZoomBox z;
    const struct {
        const char* typed;
        // A number within the limits keeps its form, with or without the percent sign. Numbers
        // outside are moved to the nearest limit, 1% or 3200%, and text that is no number gives
        // "100%".
        const char* normalized;
    } texts[] = {{"150%", "150%"}, {"150", "150"}, {"5000%", "3200%"}, {"0.5", "1%"}, {"abc", "100%"}};
    for (const auto& c : texts)
        EXPECT_EQ(z.field->normalizedText(c.typed), QString(c.normalized)) << c.typed;
}

TEST(ZoomLineEditTest, TypingKeepsThePercentAndTheLimits) {
    ZoomBox z;
    z.field->QLineEdit::setText("100%");
    // Position 3 is between the last digit and the percent sign, so the 5 makes 1005, still below
    // 3200. A further 0 would make 10050 and is refused.
    z.field->setCursorPosition(3);
    QTest::keyClick(z.field, Qt::Key_5);
    EXPECT_EQ(z.field->text(), "1005%");
    QTest::keyClick(z.field, Qt::Key_0);
    EXPECT_EQ(z.field->text(), "1005%") << "above 3200 %";
    for (auto key : {Qt::Key_A, Qt::Key_Percent, Qt::Key_Minus, Qt::Key_Comma}) {
        QTest::keyClick(z.field, key);
        EXPECT_EQ(z.field->text(), "1005%");
    }
    z.field->QLineEdit::setText("12.5%");
    z.field->setCursorPosition(4);
    QTest::keyClick(z.field, Qt::Key_Period);
    EXPECT_EQ(z.field->text(), "12.5%") << "a second full stop";
    QTest::keyClick(z.field, Qt::Key_Delete);
    EXPECT_EQ(z.field->text(), "12.5%") << "Delete before the percent";
    z.field->setCursorPosition(5);
    QTest::keyClick(z.field, Qt::Key_7);
    EXPECT_EQ(z.field->text(), "12.5%") << "a digit after the percent";
    // The cursor was placed behind the percent sign, yet Backspace removes the 5 and leaves the
    // sign standing.
    QTest::keyClick(z.field, Qt::Key_Backspace);
    EXPECT_EQ(z.field->text(), "12.%");
    z.field->QLineEdit::setText("100%");
    // Typing over a full selection replaces the sign too, so the field has to put it back after
    // the digit.
    z.field->selectAll();
    QTest::keyClick(z.field, Qt::Key_5);
    EXPECT_EQ(z.field->text(), "5%");
}

TEST(ZoomLineEditTest, ReturnAndFocusApplyTheTypedZoomAndKeepOneExtraItem) {
    ZoomBox z;
    QSignalSpy typed(z.field, &ZoomLineEdit::NewZoomLevelTypedIn);
    QSignalSpy chosen(&z.box, qOverload<int>(&QComboBox::currentIndexChanged));
    z.field->QLineEdit::setText("150%");
    // The event is built by hand and sent directly so that its accepted flag can be read
    // afterwards.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(z.field, &ret);
    EXPECT_TRUE(ret.isAccepted()) << "Return must not reach the window's OK";
    ASSERT_EQ(typed.count(), 1);
    EXPECT_DOUBLE_EQ(typed.last().first().toDouble(), 1.5);
    EXPECT_EQ(z.texts(),
              QStringList({"12.5%", "25%", "50%", "100%", "150%", "200%", "400%", "800%", "1600%", "3200%"}));
    // 150% is sorted in between 100% at index 3 and 200%, which moved up to 5.
    EXPECT_EQ(z.box.currentIndex(), 4);
    EXPECT_GT(chosen.count(), 0);

    // The view reports 33.3 %: a new extra item, made current without an index signal.
    const int indexSignals = chosen.count();
    // There is room for one extra level only: 150% goes when 33.3% comes in. A signal here would
    // look like a choice by the user and could send the zoom back to the view.
    z.field->newZoomValue(0.3333);
    EXPECT_EQ(z.texts(), QStringList({"12.5%", "25%", "33.3%", "50%", "100%", "200%", "400%", "800%", "1600%",
                                      "3200%"}));
    EXPECT_EQ(z.box.currentText(), "33.3%");
    EXPECT_EQ(chosen.count(), indexSignals);
    // 50% is a fixed level, so it is only selected, and the extra item stays until another
    // unlisted zoom replaces it.
    z.field->newZoomValue(0.5);
    EXPECT_EQ(z.box.currentText(), "50%");
    EXPECT_TRUE(z.texts().contains("33.3%"));

    // Leaving the field with an existing level inserts nothing.
    z.field->QLineEdit::setText("12.5%");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(z.field, &out);
    EXPECT_EQ(z.box.currentText(), "12.5%");
    // Ten items are the nine fixed levels and the 33.3% left from above.
    EXPECT_EQ(z.box.count(), 10);
}
