#pragma once

#include <QIcon>
#include <QObject>

class QBoxLayout;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QWidget;

namespace lustrane {

class ControlLayoutWidget;
class FilterWindow;
class NotificationPanel;

// The window's panes: the settings over the navigator on the left, the notices over the
// preview in the middle, the current effect's parameter pane on the right, OK and Cancel,
// the strip below; the toggles that hide them and the splitter between preview and strip.
class WindowPanes : public QObject {
    Q_OBJECT
public:
    // The navigator's square; the left pane is as wide as it needs.
    static constexpr int kNavigatorSide = 200;

    explicit WindowPanes(FilterWindow& window);
    ~WindowPanes() override;

    // The left pane's upper part, where the settings pane is built.
    QWidget* settingsWidget();
    ControlLayoutWidget* createParameterPane();
    // The pane the window starts with (the plain window keeps it): not laid out or shown yet.
    void createFirstPane() { m_parameterPane = createParameterPane(); }
    void setParameterPane(ControlLayoutWidget* pane);
    ControlLayoutWidget* parameterPane() const { return m_parameterPane; }

    QWidget* buildPreviewPane(QWidget* view);
    QBoxLayout* buildLeftPane(QWidget* navigator);
    void buildRightPane();
    // OK and Cancel around the batch's own buttons (none without a batch).
    QWidget* buildButtonPane(const QList<QToolButton*>& batchButtons);
    QWidget* buildMainArea(QToolBar* toolBar, QWidget* central, QBoxLayout* left, QWidget* buttons,
                           QWidget* strip);
    // The panes as the user left them; the strip only with more than one image.
    void showStoredPanes(bool batch);

    void setLeftPaneVisible(bool shown);
    void setRightPaneVisible(bool shown);
    void setBatchStripVisible(bool shown);
    void setBatchControlsVisible(bool on);
    void toggleBatchStrip();
    void toggleLeftPane();
    void toggleRightPane();

    void showNotice(int type, const QString& message, int infoType, const QString& infoUrl);
    void hideNotice();
    // A value a control cannot read: what and where.
    void reportUnreadableValue(int key, const QString& text);
    NotificationPanel* notices() const { return m_notices; }
    QSplitter* batchSplitter() const { return m_verticalSplitter; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The stop that Tab (next) or Shift+Tab goes to from the widget with the focus, in the
    // order of the screen: the left pane, the preview, the right pane with OK and Cancel and
    // the strip, each top to bottom and every row left to right. Null when there is none.
    QWidget* nextTabStop(QWidget* focus, bool next) const;

signals:
    // The navigator shows again: it draws the image anew.
    void leftPaneShown();

private:
    FilterWindow& m_window;
    QWidget* m_settingsWidget = nullptr;
    ControlLayoutWidget* m_parameterPane = nullptr;
    QBoxLayout* m_rightBox = nullptr;
    QWidget* m_leftPane = nullptr;
    QWidget* m_rightPane = nullptr;
    QWidget* m_strip = nullptr;
    QSplitter* m_verticalSplitter = nullptr;
    QToolButton* m_batchToggle = nullptr;
    QToolButton* m_leftToggle = nullptr;
    QToolButton* m_rightToggle = nullptr;
    QList<QToolButton*> m_batchButtons;
    QIcon m_leftIcon, m_rightIcon, m_upIcon, m_downIcon;
    NotificationPanel* m_notices = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace lustrane
