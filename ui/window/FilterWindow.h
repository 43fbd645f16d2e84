#pragma once

#include "filter/EffectNotice.h"
#include "filter/ParameterMap.h"
#include "ui/panels/PanelHost.h"
#include "ui/preview/SplitMode.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMultiMap>
#include <QSet>
#include <QToolButton>

#include <memory>

class QAbstractButton;
class QAction;
class QBoxLayout;
class QComboBox;
class QKeyEvent;
class QMenu;
class QLineEdit;
class QSettings;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace lustrane {

class ControlLayoutWidget;
class ControlRegistry;
class GeneralFilter;
class IHostAdapter;
class ImageBatch;
class LineEditWithButton;
class MultipleThumbnailsWidget;
class NotificationPanel;
class ParameterControl;
class ParameterSession;
class PresetSelection;
class Preview;
class PreviewTrigger;
class PreviewView;
class PreferencesDialog;
class RadioGroupControl;
class SettingsTreeWidget;
class TabWidget;
class ThumbnailWidget;
class VTRollUpControl;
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

// The filter window: preview in the middle, presets on the left, the parameter pane on the
// right, the strip of input images below, OK and Cancel. It works on the filter service of
// the process and composes the parts that hold the state: the parameter session (map,
// modified flag, undo), the control registry, the preset selection, the preview trigger and
// the image batch with its strip thumbnails. Its slots are the entry points to them.
class FilterWindow : public QMainWindow, public PanelHost {
    Q_OBJECT
public:
    explicit FilterWindow(QWidget* parent = nullptr);
    ~FilterWindow() override;

    Q_INVOKABLE void InitializeUI();
    // The setting the window opens with was chosen already (the command line's "-s:", which
    // the window reads itself, or a caller that loaded one): the last-used one is not loaded.
    void setStartSettingGiven(bool given) { m_settingGiven = given; }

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
    ControlContext controlContext() override { return {m_host, m_general}; }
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
    ParameterSession& session() const { return *m_session; }
    PresetSelection& presets() const { return *m_presets; }
    QList<ParameterMap> undoSteps() const;
    int stepsUndone() const;
    int toolMode() const { return m_toolMode; }
    NotificationPanel* notificationPanel() const { return m_notices; }
    SettingsTreeWidget* factoryTree() const;
    SettingsTreeWidget* userTree() const;
    MultipleThumbnailsWidget* batchStrip() const { return m_strip; }
    Preview* previewScene() const { return m_scene; }
    PreviewView* previewView() const { return m_view; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QAbstractButton* handButton() const { return m_handButton; }
    QAbstractButton* zoomButton() const { return m_zoomButton; }
    QAbstractButton* inPreviewButton() const { return m_inPreviewButton; }
    QComboBox* splitModeBox() const { return m_splitModeBox; }
    QTabWidget* settingsTabs() const;
    const QMultiMap<int, ParameterControl*>& controlsByKey() const;
    // Files whose picture could not be read: they stay in the strip, marked, and are left untouched.
    const QSet<int>& unreadableFiles() const;
    Q_INVOKABLE bool isPreviewDone() const;
    // No strip thumbnail is waiting or rendering.
    bool thumbnailsIdle() const;
    // Whether the watched object is this window or lies inside it.
    bool isOwnObject(QObject* watched) const;
    // Where a window opens when no state of its own is restored: as large as fits the
    // screen's free area up to a comfortable size, centred, never below minimum.
    static QRect defaultGeometry(const QRect& available, const QSize& minimum);
    // How the usage report names a user folder: "Default", "Dropbox", "Google Drive", "Changed".
    static QString userFolderClass(const QString& folder);
    QSplitter* batchSplitter() const { return m_verticalSplitter; }
    QLineEdit* factorySearchField() const { return m_factorySearch; }
    QLineEdit* userSearchField() const { return m_userSearch; }

signals:
    void CurrentParametersChanged(int key, QVariant value);
    void SaveCurrentSettings();
    void FilterStep1();
    void FilterStep2();
    void rerunFilterComingSoon();
    void InPreviewToolSelected();
    void mainWindowClosed();
    // The user folder moved: what keeps content from it (imported reflection maps) reloads.
    void UserFolderPathChanged();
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
    void PreviewProcessingDone();
    void ForceReloadOfImages();
    void AddStepToUndoStack();
    // The navigator's setting previews render again (a panel whose previews follow the current setting).
    void ReRenderCachedSettings();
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
    void OnHelpMenuAbout();
    void Help();
    void ShowPreferences();
    // Imports the previous version's presets; by itself once, when never done before.
    void runUserSettingsImport();
    // Asks once whether anonymous usage statistics may be collected, shortly after the
    // window first shows; with a yes, the machine report follows.
    void RequestPermisionForAnalytics();
    // The machine's description, as usage statistics, at most once in six months.
    void SendMachineSpecs();
    // Opens the photo-upload dialog for the selected images of the batch.
    void OnToFlickrClicked(bool checked = false);
    // Ctrl+L: the setting last accepted with OK, else the neutral one.
    void LoadLastSettings();
    virtual void LoadLastSettings(const QString& filterShortName);
    // Saves the current setting as a user preset; the title follows.
    void Save();
    // The application style sheet read again from the data folder, or none at all.
    void onReloadStyle();
    void onClearStyle();
    // Ctrl+V on the strip: every selected image gets the map copied with Ctrl+C.
    virtual void PasteSettingsToSelectedImages(const ParameterMap& map);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    virtual void BuildUI();
    // Layout, splitters, tab and split mode on every close; with full (OK) also the
    // last-used setting and its "Recently Used" entry.
    virtual void SaveWindowState(bool full);
    // Once, after BuildUI: what SaveWindowState kept, then the starting setting.
    virtual void RestoreWindowState();
    // No setting came with the images (neither from the host nor from "-s:").
    virtual bool UsesLastSettings();
    // The setting the window opens with: the one the filter service holds (the
    // "-s:" setting), else the neutral one. It becomes the first undo step.
    virtual void LoadStartSetting();
    virtual void BuildEffectPanels() {}
    virtual void BuildSettingsPane();
    // A filter by kind of setting for each presets page, or none (the plain window's answer).
    virtual RadioGroupControl* CreateModeFilter();
    virtual void HandleParameterChange(int key, const QVariant& value);
    virtual void UpdateWindowTitle();
    virtual void InitialImageSettings(ParameterMap& settings);
    virtual QString InPreviewToolTip() const;
    // A new preferences dialog for the preferences command, parented to the window.
    virtual PreferencesDialog* CreatePreferencesDialog();
    // Whether the tool bar carries the upload button (the help menu always has the command).
    virtual bool HasUploadButton() const;
    void ApplySettingToSelectedImages(const ParameterMap& setting);
    ControlLayoutWidget* CreateParameterPane();
    void SetLeftPaneVisible(bool shown);
    void SetRightPaneVisible(bool shown);
    void SetBatchStripVisible(bool shown);
    void SetBatchControlsVisible(bool on);
    static bool readFilterDialogFlag(const QString& key);
    bool copyingParameters() const;

    QWidget* m_settingsWidget = nullptr;
    // The presets' search fields, one above each tree; typing in one types in both.
    QLineEdit* m_factorySearch = nullptr;
    QLineEdit* m_userSearch = nullptr;
    QAction* m_savePresetAction = nullptr;
    QAction* m_resetSettingsAction = nullptr;
    Preview* m_scene = nullptr;
    int m_toolMode = 0;

private:
    // One builder per pane; BuildUI puts the panes together.
    void CreateActions();
    LineEditWithButton* BuildPresetPage(QTabWidget* tabs, SettingsTreeWidget* tree, const QString& title);
    QToolBar* CreateToolBar();
    void CreateToolButtons(QToolBar* bar);
    QToolButton* CreateHelpButton();
    void AddUploadCommand(QToolBar* bar, QMenu* menu);
    void CreatePreview();
    QWidget* CreateNavigator();
    QWidget* BuildPreviewPane();
    QBoxLayout* BuildLeftPane();
    void BuildRightPane();
    QWidget* BuildButtonPane();
    void BuildStrip();
    QWidget* BuildMainArea(QToolBar* toolBar, QWidget* central, QBoxLayout* left, QWidget* buttons);
    void wireSession();
    // Checks the mode's button alone and hands the view back its own cursor.
    void selectTool(int mode);
    bool keyPressed(const QKeyEvent& key, bool inBox);
    bool keyReleased(const QKeyEvent& key, bool typing);
    void showOriginal(bool shown);
    void updateOkButton();
    void fillMatteBoxIcons(PreferencesDialog* dialog);
    void SaveWindowGeometry(QSettings& settings);
    void RestoreWindowGeometry(QSettings& settings);
    QString filterShortName() const;
    // The interface values a close records for the usage report.
    void recordCloseUsage();
    // A preset was saved, renamed or deleted: the current setting's name follows it.
    void presetSaved(const QString& category, const QString& name);
    void presetRenamed(const QString& oldCategory, const QString& oldName, const QString& category,
                       const QString& name);
    void presetDeleted(const QString& category, const QString& name);
    void setCurrentPresetName(bool user, const QString& category, const QString& name);

    GeneralFilter* m_general = nullptr;
    IHostAdapter* m_host = nullptr;
    std::unique_ptr<ParameterSession> m_session;
    std::unique_ptr<ControlRegistry> m_registry;
    std::unique_ptr<PresetSelection> m_presets;
    std::unique_ptr<PreviewTrigger> m_trigger;
    std::unique_ptr<ImageBatch> m_batch;
    ThumbnailWidget* m_navigator = nullptr;
    ControlLayoutWidget* m_parameterPane = nullptr;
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
    ParameterMap m_parameterClipboard;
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
    QAction* m_aboutAction = nullptr;
    bool m_openingHelp = false;
    int m_closedAsCancel = 1;
    bool m_closing = false;
    QElapsedTimer m_filesAddedClock;
    bool m_filesAddedOnce = false;
    bool m_shownOnce = false;
    // The size put back from the last session, applied again once the window is shown.
    QSize m_restoredSize;
    // A setting was current before the window was built ("-s:" or the host's).
    bool m_settingGiven = false;
};

// The window of the product, installed as the application's window factory.
void installFilterWindowFactory();

} // namespace lustrane
