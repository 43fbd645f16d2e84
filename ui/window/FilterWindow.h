#pragma once

#include "filter/EffectNotice.h"
#include "filter/ParameterMap.h"
#include "ui/common/LowPriorityAbort.h"
#include "ui/panels/PanelHost.h"
#include "ui/preview/SplitMode.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMultiMap>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <memory>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QPushButton;
class QShortcut;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace lustrane {

class ControlLayoutWidget;
class GeneralFilter;
class IHostAdapter;
class MultipleThumbnailsWidget;
class NotificationPanel;
class ParameterControl;
class Preview;
class PreviewView;
class SettingsTreeWidget;
class TabWidget;
class ThumbnailWidget;
class VTRollUpControl;
class ZoomLineEdit;

class Filter;

struct StripSource;

// One strip thumbnail to render off the GUI thread, and what came of it.
struct StripJob {
    QString path;
    int box = 0;
    ParameterMap settings;
    std::shared_ptr<Filter> filter;
    std::shared_ptr<LowPriorityAbort> abort;
    int tag = 0;
    std::shared_ptr<StripSource> source; // null: read from the file first
};
struct StripResult {
    QImage picture;
    bool aborted = false;
    std::shared_ptr<StripSource> source; // null when the file cannot be read
};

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

// The filter window: preview in the middle, presets on the left, the parameter
// pane on the right, the strip of input images below, OK and Cancel. It works on
// the filter service of the process (its current map and host adapter).
class FilterWindow : public QMainWindow, public PanelHost {
    Q_OBJECT
public:
    explicit FilterWindow(QWidget* parent = nullptr);
    ~FilterWindow() override;

    Q_INVOKABLE void InitializeUI();

    // 1 until OK is pressed: a close by any other way is a cancel.
    Q_PROPERTY(int closedAsCancel READ closedAsCancel)
    int closedAsCancel() const { return m_closedAsCancel; }

    // PanelHost
    TabWidget* AddTabPage(const QString& title, ControlLayoutWidget* pane) override;
    ParameterControl* AddControl(ParameterControl* control, TabWidget* page, bool replaceExisting) override;
    ParameterControl* AddScalingControl(ParameterControl* control, TabWidget* page,
                                        bool replaceExisting) override;
    ParameterControl* AddControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                         bool replaceExisting) override;
    ParameterControl* AddScalingControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                bool replaceExisting) override;
    ParameterControl* AddInPreviewControl(InPreviewParameterControl* control, TabWidget* page) override;
    QObject* hostObject() override { return this; }
    void ConnectControl(ParameterControl* control, bool replaceExisting);
    void SetParameterPane(ControlLayoutWidget* pane);
    ControlLayoutWidget* parameterPane() const { return m_parameterPane; }

    static int averageCharWidth();
    virtual int SettingsWidgetMinimumWidth() const { return 15 * averageCharWidth() + 200; }
    virtual int ParameterPaneMargin() const { return 2 * averageCharWidth() + 4; }
    virtual int ParameterPaneWidth() const { return 21 * averageCharWidth() + 200; }
    virtual int ControlWidth() const { return ParameterPaneWidth() - ParameterPaneMargin(); }

    // For tests and the window's own parts.
    GeneralFilter* filterService() const { return m_general; }
    IHostAdapter* host() const { return m_host; }
    ParameterMap& currentMap();
    const QList<ParameterMap>& undoSteps() const { return m_undoSteps; }
    int stepsUndone() const { return m_stepsUndone; }
    int toolMode() const { return m_toolMode; }
    NotificationPanel* notificationPanel() const { return m_notices; }
    SettingsTreeWidget* factoryTree() const { return m_factoryTree; }
    SettingsTreeWidget* userTree() const { return m_userTree; }
    MultipleThumbnailsWidget* batchStrip() const { return m_strip; }
    Preview* previewScene() const { return m_scene; }
    PreviewView* previewView() const { return m_view; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QAbstractButton* handButton() const { return m_handButton; }
    QAbstractButton* zoomButton() const { return m_zoomButton; }
    QAbstractButton* inPreviewButton() const { return m_inPreviewButton; }
    QComboBox* splitModeBox() const { return m_splitModeBox; }
    QTabWidget* settingsTabs() const { return m_settingsTabs; }
    const QMultiMap<int, ParameterControl*>& controlsByKey() const { return m_controlsByKey; }
    // Files whose picture could not be read: they stay in the strip, marked, and are left untouched.
    const QSet<int>& unreadableFiles() const { return m_unreadable; }
    bool isPreviewDone() const { return m_previewDone; }
    // No strip thumbnail is waiting or rendering.
    bool thumbnailsIdle() const { return m_thumbnailLoading < 0 && m_thumbnailQueue.isEmpty(); }
    // Whether the watched object is this window or lies inside it.
    bool isOwnObject(QObject* watched) const;

signals:
    void CurrentParametersChanged(int key, QVariant value);
    void SaveCurrentSettings();
    void FilterStep1();
    void FilterStep2();
    void rerunFilterComingSoon();
    void InPreviewToolSelected();
    void mainWindowClosed();
    void UndoOccured();
    void RedoOccured();

public slots:
    void ShowNotifyPanel(int type, const QString& message, int infoType = 0,
                         const QString& infoUrl = QString());
    void HideNotifyPanel();
    void OnOk();
    void OnCancel();
    void OnNewSettingLoaded();
    void onSaveCurrentSettings();
    void UpdatePreview();
    void TriggerRedraw(lustrane::RedrawReason reason);
    void OnUIParameterChanged(int key, QVariant value);
    void UpdateView() { TriggerRedraw(3); }
    void PreviewProcessingDone() { m_previewDone = true; }
    void ForceReloadOfImages();
    void AddStepToUndoStack();
    void Undo();
    void Redo();
    void ActivateFactorySettingTab();
    void ActivateUserSettingTab();
    void DeleteSelectedUserPreset();
    void newZoomChosen(int index);
    void PresetClick(SettingsTreeWidget* sender, bool isPreset);
    void originalPressed();
    void originalReleased();
    virtual void reject();
    void currentTabChanged() { ManageinPreviewControlVisibility(); }
    virtual void ManageinPreviewControlVisibility();
    virtual void ManageinPreviewModeButtonStates() {}
    void filesAdded(const QList<int>& ids);
    void setHandDrag();
    void setZoomTool();
    void setInPreviewTool();
    void setInPreviewEnabled(bool enabled);
    void updateImagesFromHost();
    virtual void CopyCurrentParametersToControls();
    virtual bool UpdateForNewImageSelected(int oldFileIndex, int newFileIndex);
    virtual void LoadNeutralSettings();
    void UpdateSelectedSettingInTree();
    void ShowHideBatchWidget();
    void ShowHideLeftPane();
    void ShowHideRightPane();
    void HandleSplitModeChange();
    void MoveNext();
    void MovePrevious();
    void SelectAllNone();
    // A value a control cannot read (a damaged preset, a host's text): say what and where.
    void ReportUnreadableValue(int key, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    virtual void BuildUI();
    // The setting the window opens with: the one the filter service holds (the
    // "-s:" setting), else the neutral one. It becomes the first undo step.
    virtual void LoadStartSetting();
    virtual void BuildEffectPanels() {}
    virtual void BuildSettingsPane();
    virtual void HandleParameterChange(int key, const QVariant& value);
    virtual void UpdateWindowTitle();
    virtual void InitialImageSettings(ParameterMap& settings);
    virtual QString InPreviewToolTip() const;
    void ApplySettingToSelectedImages(const ParameterMap& setting);
    ControlLayoutWidget* CreateParameterPane();
    void SetLeftPaneVisible(bool shown);
    void SetRightPaneVisible(bool shown);
    void SetBatchStripVisible(bool shown);
    void SetBatchControlsVisible(bool on);
    static bool readFilterDialogFlag(const QString& key);
    bool copyingParameters() const { return m_copyingParameters; }
    void selectInTree(const ParameterMap& map, bool modified);
    void selectInTree(bool user, const QString& category, const QString& name);
    // Takes a copy: loading the step may change the undo list.
    void applyUndoStep(ParameterMap step);

    QWidget* m_settingsWidget = nullptr;
    SettingsTreeWidget* m_factoryTree = nullptr;
    SettingsTreeWidget* m_userTree = nullptr;
    QTabWidget* m_settingsTabs = nullptr;
    QAction* m_deletePresetAction = nullptr;
    QAction* m_savePresetAction = nullptr;
    QAction* m_resetSettingsAction = nullptr;
    Preview* m_scene = nullptr;
    int m_toolMode = 0;

private:
    void CreateActions();
    // Checks the mode's button alone and hands the view back its own cursor.
    void selectTool(int mode);
    QToolBar* CreateToolBar();
    void CreatePreview();
    QWidget* CreateNavigator();
    void RedrawTimerTimeout() { TriggerRedraw(1); }
    void requestThumbnail(int id);
    void thumbnailLoaded();
    void startNextThumbnail();
    void updateOkButton();
    void markUnreadable(int id, const QString& why);

    GeneralFilter* m_general = nullptr;
    IHostAdapter* m_host = nullptr;
    ThumbnailWidget* m_navigator = nullptr;
    ControlLayoutWidget* m_parameterPane = nullptr;
    bool m_previewDone = false;
    QSplitter* m_verticalSplitter = nullptr;
    PreviewView* m_view = nullptr;
    MultipleThumbnailsWidget* m_strip = nullptr;
    QImage m_placeholderThumbnail;
    QBoxLayout* m_rightBox = nullptr;
    QWidget* m_leftPane = nullptr;
    QWidget* m_rightPane = nullptr;
    QToolButton* m_batchToggle = nullptr;
    QToolButton* m_leftToggle = nullptr;
    QToolButton* m_rightToggle = nullptr;
    QIcon m_leftIcon, m_rightIcon, m_upIcon, m_downIcon;
    NotificationPanel* m_notices = nullptr;
    QWidget* m_noticesWidget = nullptr;
    QMultiMap<int, ParameterControl*> m_controlsByKey;
    ParameterMap m_parameterClipboard;
    QTimer m_redrawTimer;
    QElapsedTimer m_changeClock;
    bool m_step1Sent = true;
    bool m_step2Sent = true;
    QComboBox* m_splitModeBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    ZoomLineEdit* m_zoomField = nullptr;
    QToolButton* m_compareButton = nullptr;
    QComboBox* m_matteBox = nullptr;
    CustomButton* m_handButton = nullptr;
    CustomButton* m_zoomButton = nullptr;
    CustomButton* m_inPreviewButton = nullptr;
    bool m_copyingParameters = false;
    QList<ParameterMap> m_undoSteps;
    int m_stepsUndone = -1;
    bool m_undoInProgress = false;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_selectAllButton = nullptr;
    QAction* m_oneToOneAction = nullptr;
    QAction* m_fitAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_helpAction = nullptr;
    QAction* m_preferencesAction = nullptr;
    int m_closedAsCancel = 1;
    bool m_closing = false;
    LowPriorityAbort m_thumbnailAbort;
    QElapsedTimer m_filesAddedClock;
    bool m_filesAddedOnce = false;
    // Strip thumbnails render off the GUI thread, one file at a time; a new setting
    // of that file aborts the render and queues it again.
    QList<int> m_thumbnailQueue;
    int m_thumbnailLoading = -1;
    QFutureWatcher<StripResult> m_thumbnailWatcher;
    std::shared_ptr<LowPriorityAbort> m_thumbnailJobAbort;
    std::shared_ptr<Filter> m_thumbnailFilter;
    // Each file's scaled picture, read once instead of at every change of its setting.
    QMap<int, std::shared_ptr<StripSource>> m_stripSources;
    QSet<int> m_unreadable;
};

// The window of the product, installed as the application's window factory.
void installFilterWindowFactory();

} // namespace lustrane
