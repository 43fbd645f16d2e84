/*
 * Checks the thumbnail strip: the order in which queued cells are handed out, which cell is
 * current after steps, removals and clicks, and how the cell size follows the strip's height. Each
 * test builds a Strip and compares rows, file indices and the signals caught by a QSignalSpy. Rows
 * count from 0 and file indices from 100, so a mix-up of the two shows up in the results.
 */
#include "UiTestSupport.h"

#include "ui/preview/MultipleThumbnailsWidget.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// A strip of count cells with file indices 100, 101, ….
struct Strip {
    // The wait lets the show and resize events arrive before a test looks at the layout. The
    // height of 102 matters to the size test, which expects a maximum of 100 from it.
    explicit Strip(int count) {
        ensureUiApplication();
        strip = std::make_unique<MultipleThumbnailsWidget>(nullptr, 50);
        strip->resize(600, 102);
        strip->show();
        Image<uchar> thumb(PixelFormat::rgb(), Rect(0, 0, 40, 30));
        thumb.fillRect(90, thumb.bounds());
        for (int i = 0; i < count; ++i)
            strip->AddThumbnail(100 + i, thumb, QStringLiteral("f%1.jpg").arg(i), QString());
        QTest::qWait(5);
    }
    QList<int> files() const {
        QList<int> f;
        for (int r = 0; r < strip->count(); ++r)
            f << strip->fileIndexAt(r);
        return f;
    }
    std::unique_ptr<MultipleThumbnailsWidget> strip;
};

} // namespace

// Starting at row 5 the queue gives 105, then the neighbours in pairs, the left one first: 104,
// 106, 103, 107. Row 0 comes last because its partner, row 10, does not exist. Taking a cell
// removes it from the queue, and -1 means that nothing is left.
TEST(MultipleThumbnailsWidgetTest, NextThumbnailIsTheQueuedCellNearestTheCurrentOne) {
    Strip empty(0);
    EXPECT_EQ(empty.strip->TakeNextThumbnail(), -1);
    Strip s(10);
    s.strip->GotoIndex(5, QItemSelectionModel::ClearAndSelect, false, false, true);
    s.strip->QueueAllThumbnails();
    QList<int> order;
    for (int f = s.strip->TakeNextThumbnail(); f != -1; f = s.strip->TakeNextThumbnail())
        order << f;
    EXPECT_EQ(order, QList<int>({105, 104, 106, 103, 107, 102, 108, 101, 109, 100}));
    EXPECT_EQ(s.strip->item(0)->toolTip(), "f0.jpg");
}

TEST(MultipleThumbnailsWidgetTest, StepsStopAtTheEnds) {
    Strip s(3);
    QSignalSpy changed(s.strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    // With no current cell, the move to row 0 has no old index to send, so it must not signal.
    s.strip->setCurrentItem(nullptr);
    s.strip->GotoIndex(0, QItemSelectionModel::ClearAndSelect, true, false, true);
    EXPECT_EQ(changed.count(), 0) << "no old cell to report";
    s.strip->GotoPreviousImage();
    EXPECT_EQ(s.strip->currentRow(), 0);
    s.strip->GotoNextImage();
    s.strip->GotoNextImage();
    // The third step from row 0 has nowhere to go. Only the two real moves signal, the last with
    // the old index 101 and the new one 102.
    s.strip->GotoNextImage();
    EXPECT_EQ(s.strip->currentRow(), 2);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toInt(), 101);
    EXPECT_EQ(changed.last().at(1).toInt(), 102);
    Strip none(0);
    none.strip->GotoNextImage();
    none.strip->GotoPreviousImage();
    EXPECT_EQ(none.strip->currentRow(), -1);
}

// Row 7 is current each time. Removing rows 3 and 4 makes row 2 current, the cell before the first
// removed one, although file 107 is still there. With row 0 removed there is no cell before it, so
// the new row 0 is taken.
TEST(MultipleThumbnailsWidgetTest, RemovalsMoveTheCurrentCell) {
    struct Case {
        QList<int> removed;
        int current; // row afterwards, -1 for an empty strip
        int rows;
    } cases[] = {
        {{103, 104}, 2, 8},
        {{100}, 0, 9},
        {{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, -1, 0},
        {{555}, 7, 10}, // unknown indices change nothing
    };
    for (const Case& c : cases) {
        Strip s(10);
        s.strip->GotoIndex(7, QItemSelectionModel::ClearAndSelect, false, false, true);
        // All ten cells are queued, so the loop at the end can tell whether a removed one is still
        // handed out.
        s.strip->QueueAllThumbnails();
        QSignalSpy changed(s.strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
        s.strip->filesRemoved(c.removed);
        EXPECT_EQ(s.strip->count(), c.rows);
        EXPECT_EQ(s.strip->currentRow(), c.current) << c.removed.first();
        if (c.rows == 0) {
            // Emptying the strip is reported once, with 0 for both indices, as there is no cell
            // left to name.
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.last().at(0).toInt(), 0);
            EXPECT_EQ(changed.last().at(1).toInt(), 0);
        }
        if (c.removed == QList<int>({555})) {
            EXPECT_EQ(changed.count(), 0);
        }
        // The queue no longer names removed files.
        for (int f = s.strip->TakeNextThumbnail(); f != -1; f = s.strip->TakeNextThumbnail())
            EXPECT_FALSE(c.removed.contains(f));
    }
}

// Growing from 102 to 112 lifts the maximum from 100 to 132, beyond the strip's own height. Asking
// for 112 again changes nothing, and 111 brings it down to 109. Three steps thus make two changes,
// and two signals.
TEST(MultipleThumbnailsWidgetTest, TheMaximumItemSizeGrowsWithRoomAndShrinksLate) {
    Strip s(2);
    QSignalSpy sizes(s.strip.get(), &MultipleThumbnailsWidget::MaximumItemSizeChanged);
    EXPECT_EQ(s.strip->maximumItemSize(), 100);
    struct Step {
        int height;
        int maximum;
    } steps[] = {{112, 132}, {112, 132}, {111, 109}};
    for (const Step& step : steps) {
        s.strip->resize(600, step.height);
        QTest::qWait(5);
        EXPECT_EQ(s.strip->maximumItemSize(), step.maximum) << step.height;
    }
    EXPECT_EQ(sizes.count(), 2);
    // A thumbnail larger than the cells gets no icon; the cell keeps its own.
    Image<uchar> big(PixelFormat::rgb(), Rect(0, 0, 300, 20));
    // The picture is 300 wide against a maximum of 109; its height of 20 would fit, so the width
    // alone rules it out.
    EXPECT_TRUE(s.strip->MakeThumbnailIcon(big, s.strip->maximumItemSize()).isNull());
    // The cache key identifies the icon's content, so an equal key afterwards shows that the
    // cell's icon was not replaced.
    const qint64 before = s.strip->item(0)->icon().cacheKey();
    s.strip->UpdateThumbnail(100, big, true);
    EXPECT_EQ(s.strip->item(0)->icon().cacheKey(), before);
}

// Cell 1 is current before and after the click, so only the selection changes. The strip must
// still signal, with 101 as both the old and the new index. A second click finds the cell already
// selected alone and must stay silent.
TEST(MultipleThumbnailsWidgetTest, APlainClickOnTheCurrentCellSelectsItAlone) {
    Strip s(4);
    s.strip->GotoIndex(1, QItemSelectionModel::ClearAndSelect, false, false, true);
    s.strip->SetAllSelected(true);
    QSignalSpy changed(s.strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and not
    // to the strip.
    const QPoint centre = s.strip->visualItemRect(s.strip->item(1)).center();
    QTest::mouseClick(s.strip->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(s.strip->SelectedFileIndices(), QList<int>({101}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 101);
    EXPECT_EQ(changed.last().at(1).toInt(), 101);
    QTest::mouseClick(s.strip->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(changed.count(), 1) << "already the only selected cell";
}
