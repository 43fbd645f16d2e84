#pragma once

#include <QWidget>

class QAction;
class QFrame;
class QLayout;
class QToolBar;
class QVBoxLayout;

namespace lustrane {

// A titled section: a title row with a small tool bar at its right end above a framed
// content area. Always open; it holds no value and emits nothing.
class VTRollUpControl : public QWidget {
    Q_OBJECT
public:
    // titleSize is in pixels; a further int (once a saved open state) is accepted and ignored.
    VTRollUpControl(const QString& title, int titleSize, QWidget* parent = nullptr);
    VTRollUpControl(const QString& title, int titleSize, int /*ignored*/, QWidget* parent)
        : VTRollUpControl(title, titleSize, parent) {}

    void AddWidget(QWidget* widget);
    void AddLayout(QLayout* layout);
    void AddToolBarAction(QAction* action);
    QAction* AddToolBarWidget(QWidget* widget);
    void GrowContentsMargins(int n);

    QToolBar* titleToolBar() const { return m_toolBar; }
    QFrame* frame() const { return m_frame; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    const QString& title() const { return m_title; }

private:
    QString m_title;
    QToolBar* m_toolBar;
    QFrame* m_frame;
    QVBoxLayout* m_contentLayout;
    QVBoxLayout* m_frameLayout;
    QVBoxLayout* m_outer;
};

} // namespace lustrane
