/*
 * Declares the thumbnail strip with the state it shares between rendering, selection and
 * scrolling. Rows and file indices are different numbers: GotoIndex() takes a row, while the lists
 * of files and CurrentItemChangedSignal() carry file indices. The window takes a file index from
 * the queue, renders it and hands the picture back by that index.
 */
#pragma once

#include "image/Image.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QList>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QVector>

#include <memory>

namespace lustrane {

// The strip of input images: one square cell per file in one row, dragged
// with inertia. The current cell is the file in the preview; the window
// renders the thumbnails one at a time, nearest to the current cell first.
class MultipleThumbnailsWidget : public QListWidget {
    Q_OBJECT
public:
    MultipleThumbnailsWidget(QWidget* parent, int minimumItemSize);

    int maximumItemSize() const { return m_maximumItemSize; }
    void AddThumbnail(int fileIndex, const Image<uchar>& thumbnail, const QString& name,
                      const QString& tooltip);
    QIcon MakeThumbnailIcon(const Image<uchar>& image, int size);
    void UpdateThumbnail(int fileIndex, const Image<uchar>& thumbnail, bool resize);
    void QueueAllThumbnails();
    void QueueSelectedThumbnails(QList<int>& fileIndices);
    int TakeNextThumbnail();
    void SetAllSelected(bool select);
    void SelectCurrentOnly();
    void SetItemStyleSheet(const QString& extra);
    QList<int> SelectedFileIndices() const;
    void GotoIndex(int row, QItemSelectionModel::SelectionFlags command, bool signal, bool animate,
                   bool force);
    int fileIndexAt(int row) const;

    // -1 is Qt's answer for no preferred height, whatever the width.
    int heightForWidth(int) const override { return -1; }

signals:
    // Also emitted with (0, 0) when the last cell has been removed.
    void CurrentItemChangedSignal(int p_OldIndex, int p_NewIndex);
    void MaximumItemSizeChanged(int p_NewMaximumItemSize);

public slots:
    void filesRemoved(QList<int> fileIndices);
    void GotoNextImage();
    void GotoPreviousImage();
    void OnRangeChanged(int minRange, int maxRange);
    void OnScrollAnimationFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animateTo(int from, int to, int duration, QEasingCurve::Type curve);
    int pulledBack(int value) const;

    // Side in pixels of the square icons that are made; resizeEvent() adapts it to the shown size.
    int m_maximumItemSize;
    // Borrowed pointers: a cell must be taken out before the list deletes it.
    QList<QListWidgetItem*> m_queue;
    std::shared_ptr<QImage> m_normalBase;
    std::shared_ptr<QImage> m_selectedBase;
    bool m_dragging = false;
    QPoint m_pressPoint;
    int m_pressScroll = 0;
    std::shared_ptr<QPropertyAnimation> m_animation;
    QElapsedTimer m_pressTimer;
    // The real scroll limits, which the bar itself no longer enforces.
    int m_rangeLow = 0;
    int m_rangeHigh = 0;
    int m_animationDuration = 500;
    // Pointer x and milliseconds since the press, from which the fling speed is worked out.
    QVector<QPair<int, int>> m_samples;
};

} // namespace lustrane
