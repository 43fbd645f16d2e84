/*
 * Shows thumbnails in one row that the user clicks, steps through with the arrow keys or drags
 * with inertia. Each cell stores its file index as item data, because rows shift when files go.
 * Cells wait in m_queue until TakeNextThumbnail() hands one out; UpdateThumbnail() sets a picture
 * by file index. Clicks and keys change the current cell through GotoIndex(), which scrolls on the
 * one shared animation. The horizontal bar is opened to the whole int range so that a drag can
 * pass the ends, so scrolling code must clamp to m_rangeLow and m_rangeHigh itself.
 */
#include "ui/preview/MultipleThumbnailsWidget.h"

#include "filter/ProductNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

namespace lustrane {

namespace {

// SetItemStyleSheet() puts this in front of added rules, since setStyleSheet() replaces the whole
// sheet.
const char* const kItemStyle =
    "QListView::item {border: 0px none #000000;selection-color: black;selection-background-color: black;}";

// The cell backgrounds, drawn here when the resource bundle has none.
std::shared_ptr<QImage> baseImage(const QString& resource, const QColor& fill) {
    auto image = std::make_shared<QImage>(resource);
    // A QImage is null when the resource cannot be loaded. The size of the plain square does not
    // matter, because drawing stretches it over the cell.
    if (image->isNull()) {
        *image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        image->fill(fill);
    }
    return image;
}

} // namespace

MultipleThumbnailsWidget::MultipleThumbnailsWidget(QWidget* parent, int minimumItemSize)
    : QListWidget(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setViewMode(QListView::IconMode);
    setWrapping(false);
    setFlow(QListView::LeftToRight);
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(0);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setStyleSheet(QString::fromLatin1(kItemStyle));

    m_maximumItemSize = std::max(height(), 2 * minimumItemSize);
    // The bar had a range before this connection, hence the direct call below. m_animation is
    // still null then, which OnRangeChanged() allows for.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &MultipleThumbnailsWidget::OnRangeChanged);
    OnRangeChanged(horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum());
    m_pressTimer.start();
    m_animation = std::make_shared<QPropertyAnimation>(horizontalScrollBar(), "value");
    connect(m_animation.get(), &QPropertyAnimation::finished, this,
            &MultipleThumbnailsWidget::OnScrollAnimationFinished);
    m_normalBase = baseImage(QStringLiteral(":/icons/BatchThumbnailBase_Normal.png"), QColor(224, 224, 224));
    m_selectedBase =
        baseImage(QStringLiteral(":/icons/BatchThumbnailBase_Selected.png"), QColor(96, 140, 200));
}

int MultipleThumbnailsWidget::fileIndexAt(int row) const {
    const QListWidgetItem* cell = item(row);
    return cell ? cell->data(Qt::UserRole).toInt() : -1;
}

QIcon MultipleThumbnailsWidget::MakeThumbnailIcon(const Image<uchar>& image, const int size) {
    // The picture must fit a square of the given size at the origin. Otherwise the icon is null,
    // and the callers leave the cell's icon alone.
    if (!image.bounds().isInside(Rect(0, 0, size, size)))
        return QIcon();
    try {
        const int w = image.width();
        const int h = image.height();
        const bool alpha = image.format.hasAlpha;
        QImage picture;
        // This QImage wraps the buffer without copying it, so it must not outlive the image.
        if (w > 0 && h > 0)
            picture = QImage(image.buffer.data, w, h, image.buffer.rowBytes,
                             alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
        const int x = (size - w) / 2;
        const int y = (size - h) / 2;
        // margin is the narrower border round the centred picture. For size 100 and a picture of
        // 80 by 60 it is min(20, 40) / 2 = 10, so the white frame is 2 pixels; at 84 by 60 it is 8
        // and the frame is 1.
        const int margin = std::min(size - w, size - h) / 2;
        const int frame = margin >= 10 ? 2 : margin >= 8 ? 1 : 0;
        const auto draw = [&](const QImage& base) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.drawImage(QRect(0, 0, size, size), base);
            p.setRenderHint(QPainter::Antialiasing, false);
            if (frame > 0) {
                p.setPen(QPen(Qt::white, frame));
                p.drawRect(x - 2, y - 2, w + 4, h + 4);
            }
            p.setPen(QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
            // This outline runs from x - 1 to x + w, just outside the picture's own pixels.
            p.drawRect(x - 1, y - 1, w + 1, h + 1);
            if (!picture.isNull())
                p.drawImage(x, y, picture);
            return pixmap;
        };
        QIcon icon(draw(*m_normalBase));
        icon.addPixmap(draw(*m_selectedBase), QIcon::Selected, QIcon::Off);
        return icon;
    } catch (const std::bad_alloc&) {
        QMessageBox::critical(
            QApplication::focusWidget(), ProductNames::messageBoxTitle(),
            tr("The filter ran out of available memory while rendering the preview image."));
    } catch (...) {
    }
    return QIcon();
}

// The list owns the new cell; m_queue only borrows the pointer. The cell is queued whether or not
// it got an icon here.
void MultipleThumbnailsWidget::AddThumbnail(int fileIndex, const Image<uchar>& thumbnail, const QString& name,
                                            const QString& tooltip) {
    auto* cell = new QListWidgetItem(this);
    const QIcon icon = MakeThumbnailIcon(thumbnail, m_maximumItemSize);
    if (!icon.isNull())
        cell->setIcon(icon);
    cell->setToolTip(tooltip.isEmpty() ? name : tooltip);
    cell->setData(Qt::UserRole, fileIndex);
    m_queue.append(cell);
}

void MultipleThumbnailsWidget::UpdateThumbnail(int fileIndex, const Image<uchar>& thumbnail, bool resize) {
    for (int row = 0; row < count(); ++row) {
        if (fileIndexAt(row) != fileIndex)
            continue;
        const QIcon icon = MakeThumbnailIcon(thumbnail, m_maximumItemSize);
        if (icon.isNull())
            return;
        item(row)->setIcon(icon);
        if (resize && width() > 0 && height() > 0) {
            setIconSize(QSize(height() - 2, height() - 2));
            setGridSize(QSize(height() - 2, height() - 2));
        }
        return;
    }
}

void MultipleThumbnailsWidget::QueueAllThumbnails() {
    m_queue.clear();
    for (int row = 0; row < count(); ++row)
        m_queue.append(item(row));
}

// Queues the selected cells that are not waiting already, so none waits twice, but reports the
// file index of every selected cell.
void MultipleThumbnailsWidget::QueueSelectedThumbnails(QList<int>& fileIndices) {
    fileIndices.clear();
    for (QListWidgetItem* cell : selectedItems()) {
        if (!m_queue.contains(cell))
            m_queue.append(cell);
        fileIndices.append(cell->data(Qt::UserRole).toInt());
    }
}

// Takes out the waiting cell nearest to the current row; on a tie the one queued first wins, as
// the test is strict. With row 3 current and rows 0, 5 and 2 waiting, the distances are 3, 2 and
// 1, so row 2 goes. Returns -1 when nothing waits.
int MultipleThumbnailsWidget::TakeNextThumbnail() {
    const int c = currentRow();
    // A start value farther off than a real row: with 5 cells and row 2 current it is 15, a
    // distance of 13, while the rows are at most 2 away.
    int best = 3 * count();
    int position = -1;
    for (int i = 0; i < m_queue.size(); ++i) {
        const int r = row(m_queue[i]);
        if (std::abs(c - r) < std::abs(c - best)) {
            best = r;
            position = i;
        }
    }
    if (position < 0)
        return -1;
    const int fileIndex = m_queue[position]->data(Qt::UserRole).toInt();
    m_queue.removeAt(position);
    return fileIndex;
}

// The widget's signals are held back while the cells change, so that listeners get one
// itemSelectionChanged() instead of one per cell.
void MultipleThumbnailsWidget::SetAllSelected(bool select) {
    {
        const QSignalBlocker blocker(this);
        for (int row = 0; row < count(); ++row)
            item(row)->setSelected(select);
    }
    emit itemSelectionChanged();
}

// Listeners are told twice: first of an empty selection, then of one with just the current cell.
void MultipleThumbnailsWidget::SelectCurrentOnly() {
    {
        const QSignalBlocker blocker(this);
        for (int row = 0; row < count(); ++row)
            item(row)->setSelected(false);
    }
    emit itemSelectionChanged();
    if (QListWidgetItem* current = currentItem()) {
        const QSignalBlocker blocker(this);
        current->setSelected(true);
    }
    emit itemSelectionChanged();
}

void MultipleThumbnailsWidget::SetItemStyleSheet(const QString& extra) {
    setStyleSheet(QString::fromLatin1(kItemStyle) + extra);
}

QList<int> MultipleThumbnailsWidget::SelectedFileIndices() const {
    QList<int> indices;
    for (QListWidgetItem* cell : selectedItems())
        indices.append(cell->data(Qt::UserRole).toInt());
    return indices;
}

// Deletes the cells of the given files, then makes the cell before the first gap current: removing
// rows 3 and 5 leads to row 2, removing row 0 to the new row 0.
void MultipleThumbnailsWidget::filesRemoved(QList<int> fileIndices) {
    int firstRemoved = -1;
    for (int r = 0; r < count();) {
        QListWidgetItem* cell = item(r);
        if (fileIndices.contains(cell->data(Qt::UserRole).toInt())) {
            if (firstRemoved < 0)
                firstRemoved = r;
            // The queue holds bare pointers, so a cell must leave it before it is deleted. r stays
            // put, because the next cell moves into this row.
            m_queue.removeAll(cell);
            delete takeItem(r);
        } else {
            ++r;
        }
    }
    // Unknown indices remove nothing and leave the current cell as it was.
    if (firstRemoved < 0)
        return;
    const int next = firstRemoved - 1 < 1 ? 0 : firstRemoved - 1;
    // Forced, because the row number may be unchanged while another file now stands there. On an
    // empty list GotoIndex() does nothing, so the change is announced below.
    GotoIndex(next, QItemSelectionModel::ClearAndSelect, true, true, true);
    if (count() == 0)
        emit CurrentItemChangedSignal(0, 0);
}

// Makes the row current and scrolls it into view. force repeats the selection and the signal for a
// row that is current already. A row outside the list is ignored.
void MultipleThumbnailsWidget::GotoIndex(int row, QItemSelectionModel::SelectionFlags command, bool signal,
                                         bool animate, bool force) {
    if (row >= count() || row < 0)
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    const int old = currentRow();
    if (row != old || force) {
        setCurrentRow(row, command);
        if (signal && old >= 0 && old < count() && item(old) && item(row))
            emit CurrentItemChangedSignal(fileIndexAt(old), fileIndexAt(row));
    }
    // A cell within 50 pixels of either edge, or beyond it, is centred so that its neighbours
    // show. In a viewport 800 wide, a right edge at 799 is 1 pixel away and counts as near. With
    // NoUpdate, as on a resize, the cell is just made visible.
    const QRect cell = visualItemRect(currentItem());
    const bool nearEnd = cell.left() <= 50 || viewport()->width() - cell.right() <= 50;
    scrollToItem(currentItem(), nearEnd && command != QItemSelectionModel::NoUpdate
                                    ? QAbstractItemView::PositionAtCenter
                                    : QAbstractItemView::EnsureVisible);
    // scrollToItem() has already moved the bar; the animation starts again from the old value. The
    // inner max keeps the clamp's limits in order.
    const int target = std::clamp(bar->value(), m_rangeLow, std::max(m_rangeLow, m_rangeHigh));
    if (!isVisible() || !animate || before == target)
        bar->setValue(target);
    else
        animateTo(before, target, m_animationDuration, QEasingCurve::OutCubic);
}

void MultipleThumbnailsWidget::animateTo(int from, int to, int duration, QEasingCurve::Type curve) {
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->setDuration(duration);
    m_animation->setEasingCurve(curve);
    m_animation->start();
}

void MultipleThumbnailsWidget::GotoNextImage() {
    // On an empty list both values are -1 and nothing happens; with cells but no current one this
    // goes to row 0.
    const int target = std::min(currentRow() + 1, count() - 1);
    if (target != currentRow())
        GotoIndex(target, QItemSelectionModel::ClearAndSelect, true, true, false);
}

void MultipleThumbnailsWidget::GotoPreviousImage() {
    const int target = std::max(currentRow() - 1, 0);
    if (count() > 0 && target != currentRow())
        GotoIndex(target, QItemSelectionModel::ClearAndSelect, true, true, false);
}

// Stores the range the layout worked out, then opens the bar to the whole int range. That
// setRange() emits rangeChanged() again and comes back here with INT_MIN; without the first test
// the real limits would be overwritten.
void MultipleThumbnailsWidget::OnRangeChanged(int minRange, int maxRange) {
    if (minRange == INT_MIN)
        return;
    QScrollBar* bar = horizontalScrollBar();
    // A running scroll aims at a place in the old layout, so it is ended at its goal and then
    // clamped to the new range.
    if (m_animation && m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        bar->setValue(m_animation->endValue().toInt());
    }
    m_rangeLow = minRange;
    m_rangeHigh = maxRange;
    const int value = bar->value();
    bar->setRange(INT_MIN, INT_MAX);
    bar->setValue(std::clamp(value, m_rangeLow, std::max(m_rangeLow, m_rangeHigh)));
}

void MultipleThumbnailsWidget::OnScrollAnimationFinished() {}

// Lets a value pass the ends by a third of the distance, like a spring. With a range of 0 to 900,
// -90 becomes -30 and 1200 becomes 1000.
int MultipleThumbnailsWidget::pulledBack(int value) const {
    if (value < m_rangeLow)
        return m_rangeLow + (value - m_rangeLow) / 3;
    if (value > m_rangeHigh)
        return m_rangeHigh + (value - m_rangeHigh) / 3;
    return value;
}

// The base class is not called, so a press changes no selection; mouseReleaseEvent() tells a click
// from a drag. A press also stops a strip that is still gliding.
void MultipleThumbnailsWidget::mousePressEvent(QMouseEvent* event) {
    m_dragging = false;
    m_pressPoint = event->pos();
    m_pressScroll = horizontalScrollBar()->value();
    m_animation->stop();
    m_pressTimer.restart();
    m_samples.clear();
    m_samples.append({event->pos().x(), 0});
}

void MultipleThumbnailsWidget::mouseMoveEvent(QMouseEvent* event) {
    const int d = event->pos().x() - m_pressPoint.x();
    // A move of up to 10 pixels still counts as a click; once a drag has begun, coming back under
    // that limit does not end it.
    if (!m_dragging && std::abs(d) <= 10)
        return;
    m_dragging = true;
    m_samples.append({event->pos().x(), static_cast<int>(m_pressTimer.elapsed())});
    // The content follows the pointer: from scroll 300, a move of 60 to the right gives 240.
    horizontalScrollBar()->setValue(pulledBack(m_pressScroll - d));
}

void MultipleThumbnailsWidget::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    if (m_dragging) {
        m_dragging = false;
        if (m_samples.size() < 2)
            return;
        const int now = static_cast<int>(m_pressTimer.elapsed());
        const auto& last = m_samples.last();
        double v = 0.0;
        // A pause of more than 100 ms before the release means no fling. Otherwise the speed, in
        // pixels per millisecond, comes from the last two samples if they are at least 50 ms
        // apart, else from the whole drag.
        if (now - last.second <= 100) {
            const auto& before = m_samples[m_samples.size() - 2];
            const auto& reference = last.second - before.second >= 50 ? before : m_samples.first();
            const int dt = last.second - reference.second;
            v = dt > 0 ? double(last.first - reference.first) / dt : 0.0;
        }
        // The fling is 125 ms of travel: a speed of 2 gives 2 * 500 * 0.25 = 250 pixels.
        const int fling = static_cast<int>(std::lround(v * m_animationDuration * 0.25));
        const int value = bar->value();
        const int end = pulledBack(value - fling);
        const bool inside = value >= m_rangeLow && value <= m_rangeHigh;
        const bool endInside = value - fling >= m_rangeLow && value - fling <= m_rangeHigh;
        // The strip comes to rest inside the real range. From 100, with a lower limit of 0, a
        // fling of 250 aims at -150, so it ends at 0 and OutBack overshoots there and returns. A
        // strip already past an end takes half the time.
        animateTo(value, std::clamp(end, m_rangeLow, std::max(m_rangeLow, m_rangeHigh)),
                  inside ? m_animationDuration : m_animationDuration / 2,
                  endInside ? QEasingCurve::OutCubic : QEasingCurve::OutBack);
        return;
    }
    QListWidgetItem* cell = itemAt(event->pos());
    if (!cell)
        return;
    const int r = row(cell);
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::NoModifier) {
        // With several cells selected, a click on the current one must still reduce them to one,
        // hence force.
        if (!(selectedItems().size() == 1 && r == currentRow()))
            GotoIndex(r, QItemSelectionModel::ClearAndSelect, true, true, true);
    } else if (mods == Qt::ShiftModifier) {
        // The run between the current and the clicked cell replaces the selection: current row 4
        // and a click on row 1 select rows 1 to 4. The current cell stays.
        const int from = std::min(r, currentRow());
        const int to = std::max(r, currentRow());
        {
            const QSignalBlocker blocker(this);
            for (int i = 0; i < count(); ++i)
                item(i)->setSelected(i >= from && i <= to);
        }
        emit itemSelectionChanged();
    } else if (mods == Qt::ControlModifier) {
        // Ctrl toggles a cell without making it current, and leaves the current cell itself alone.
        if (r != currentRow()) {
            {
                const QSignalBlocker blocker(this);
                cell->setSelected(!cell->isSelected());
            }
            emit itemSelectionChanged();
        }
    }
}

// A held key moves one step, as auto-repeats are dropped. At either end the target is the current
// row and nothing happens.
void MultipleThumbnailsWidget::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat())
        return;
    int target = -1;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up)
        target = std::max(currentRow() - 1, 0);
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down)
        target = std::min(currentRow() + 1, count() - 1);
    else
        return;
    event->accept();
    if (target != currentRow())
        GotoIndex(target, QItemSelectionModel::ClearAndSelect, true, true, false);
}

void MultipleThumbnailsWidget::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // The event may be the viewport's; the cells follow the strip's own height.
    const int h = height();
    if (width() >= 1 && h >= 1) {
        setIconSize(QSize(h - 2, h - 2));
        setGridSize(QSize(h - 2, h - 2));
    }
    const int icon = iconSize().width();
    // The maximum grows with a fifth to spare, so that a slow resize does not change it at each
    // step: icon size 100 over a maximum of 90 gives 120.
    if (icon > m_maximumItemSize) {
        m_maximumItemSize = static_cast<int>(std::floor(icon * 1.2 + 0.5));
        const QSize m(m_maximumItemSize, m_maximumItemSize);
        for (int r = 0; r < count(); ++r) {
            const QIcon old = item(r)->icon();
            if (old.isNull())
                continue;
            // QIcon does not enlarge pixmaps, so the old ones are stretched to fill the cell until
            // new ones are set.
            QIcon grown(old.pixmap(m).scaled(m, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            grown.addPixmap(old.pixmap(m, QIcon::Selected, QIcon::Off).scaled(m, Qt::IgnoreAspectRatio),
                            QIcon::Selected, QIcon::Off);
            item(r)->setIcon(grown);
        }
        emit MaximumItemSizeChanged(m_maximumItemSize);
    } else if (icon < static_cast<int>(std::floor(m_maximumItemSize / 1.2 + 0.5))) {
        // With a maximum of 120 the limit is 100: size 100 keeps the maximum, 99 lowers it to 99.
        // The icons stay, since QIcon scales down by itself.
        m_maximumItemSize = icon;
        emit MaximumItemSizeChanged(m_maximumItemSize);
    }
    // Keeps the current cell in view without touching the selection, signalling or animating.
    GotoIndex(currentRow(), QItemSelectionModel::NoUpdate, false, false, false);
}

} // namespace lustrane
