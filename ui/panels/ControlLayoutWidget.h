#pragma once

#include <QScrollArea>
#include <QTabWidget>
#include <QWidget>

class QVBoxLayout;

namespace lustrane {

// A tab widget without operations of its own (the parameter pane's, the presets').
class ButtonTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit ButtonTabWidget(QWidget* parent = nullptr) : QTabWidget(parent) {}
};

// One scrollable page of controls: a fixed-size column inside a transparent area.
class TabWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit TabWidget(QWidget* parent = nullptr);

    // The column that receives the page's controls, in order.
    QVBoxLayout* controlColumn() const { return m_column; }
    void addToColumn(QWidget* widget);

    bool acceptsHorizontalWheel = true;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
};

// The pages of one effect panel: tabbed, or one boxed page (mode 1).
class ControlLayoutWidget : public QWidget {
    Q_OBJECT
public:
    explicit ControlLayoutWidget(int mode, QWidget* parent = nullptr);

    int mode() const { return m_mode; }
    ButtonTabWidget* tabs() const { return m_tabs; }
    QVBoxLayout* pageLayout() const { return m_pageLayout; }

signals:
    void currentChanged(int index);

public slots:
    void currentTabChanged(int index) { emit currentChanged(index); }

private:
    int m_mode;
    ButtonTabWidget* m_tabs = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
};

} // namespace lustrane
