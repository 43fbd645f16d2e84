#pragma once

#include <QObject>
#include <QToolButton>

class QAction;
class QComboBox;
class QKeyEvent;
class QShortcut;
class QToolBar;
class QWidget;

namespace lustrane {

class FilterWindow;
class PreferencesDialog;
class Preview;
class PreviewView;
class ThumbnailWidget;
class ZoomLineEdit;

// A tool button that also reports double clicks.
class CustomButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        emit doubleClicked();
        QToolButton::mouseDoubleClickEvent(event);
    }
};

// The preview and its tools: the scene and view, the hand, zoom and in-preview tools, the
// zoom levels and the navigator, the split view, the comparison with the original, the matte,
// and the keys that reach them (typed anywhere in the window).
class PreviewTools : public QObject {
    Q_OBJECT
public:
    // followEffects: the handles of the effect in front only, and its tool chosen with it.
    PreviewTools(FilterWindow& window, bool followEffects);
    ~PreviewTools() override;

    QToolBar* createToolBar();
    void createPreview();
    // The navigator's section, with the zoom box on the tool bar.
    QWidget* createNavigator();
    // What the tools do to the preview and the navigator, once both exist.
    void connectParts();

    Preview* scene() const { return m_scene; }
    PreviewView* view() const { return m_view; }
    ThumbnailWidget* navigator() const { return m_navigator; }
    int toolMode() const { return m_toolMode; }
    QAbstractButton* handButton() const { return m_handButton; }
    QAbstractButton* zoomButton() const { return m_zoomButton; }
    QAbstractButton* inPreviewButton() const { return m_inPreviewButton; }
    QComboBox* splitModeBox() const { return m_splitModeBox; }

    void setHandDrag();
    void setZoomTool();
    void setInPreviewTool();
    // Hand, or the in-preview tool when the effect in front has handles.
    void selectStartTool();
    // The effect in front changed: its handles enable the tool (and select it on entering it).
    void followEffect(int code, bool copying);
    // The handles show with the in-preview tool, and not while the original is shown.
    void showHandles();
    void showOriginal(bool shown);
    void splitModeChanged();
    // The preferences may have changed the matte's pictures or choice.
    void refreshMatte(PreferencesDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createToolButtons(QToolBar* bar);
    QComboBox* createMatteBox();
    void createZoomBox(QWidget* section);
    // Checks the mode's button alone and hands the view back its own cursor.
    void selectTool(int mode);
    void newZoomChosen(int index);
    bool keyPressed(const QKeyEvent& key, bool inBox);
    bool keyReleased(const QKeyEvent& key, bool typing, QObject* watched);
    void forwardModifierKey(const QKeyEvent& key, QObject* watched);
    bool shortcutQuestion(QKeyEvent& key);
    // Return, Enter and Escape stay off until the key now under way has been handled.
    void holdOkCancelKeys();

    FilterWindow& m_window;
    const bool m_followsEffects;
    Preview* m_scene = nullptr;
    PreviewView* m_view = nullptr;
    ThumbnailWidget* m_navigator = nullptr;
    int m_toolMode = 0;
    // The effect the in-preview tool was last set up for: entering another one selects the tool.
    int m_toolEffect = 0;
    QComboBox* m_splitModeBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    // The zoom box's place on the tool bar (the navigator's title bar is too narrow for it).
    QWidget* m_zoomHolder = nullptr;
    ZoomLineEdit* m_zoomField = nullptr;
    QToolButton* m_compareButton = nullptr;
    QComboBox* m_matteBox = nullptr;
    CustomButton* m_handButton = nullptr;
    CustomButton* m_zoomButton = nullptr;
    CustomButton* m_inPreviewButton = nullptr;
    QAction* m_oneToOneAction = nullptr;
    QAction* m_fitAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QList<QShortcut*> m_okCancelKeys;
};

} // namespace lustrane
