#pragma once

#include "filter/ParameterMap.h"
#include "ui/panels/PanelHost.h"
#include "ui/preview/SplitMode.h"

#include <QList>
#include <QMainWindow>
#include <QMultiMap>
#include <QSet>

#include <cstdint>
#include <map>
#include <memory>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace lustrane {

class ControlLayoutWidget;
class ControlRegistry;
class EffectSwitch;
class FilterSwitchControl;
class GeneralFilter;
class HelpMenu;
class IHostAdapter;
class MultipleThumbnailsWidget;
class NotificationPanel;
class ParameterControl;
class ParameterSession;
class PresetSelection;
class Preview;
class PreviewTools;
class PreviewTrigger;
class PreviewView;
class RadioGroupControl;
class SettingsPane;
class SettingsTreeWidget;
class SubFilterUI;
class ThumbnailWidget;
class UsageConsent;
class WindowBatch;
class WindowCommands;
class WindowPanes;
class WindowStateStore;

// The filter window: preview in the middle, presets on the left, the parameter pane on the
// right, the strip of input images below, OK and Cancel. It works on the filter service of
// the process, builds the panes and wires the parts that hold the state and the widgets:
// the parameter session (map, modified flag, undo), the control registry, the preset
// selection, the preview trigger, the layout, the preview's tools, the batch, the window's
// state and commands, and (in the product's window) the effect switch with one panel per effect.
class FilterWindow : public QMainWindow, public PanelHost {
    Q_OBJECT
public:
    // Plain: presets only, as a single-effect filter has them. Effects: the product's window,
    // with the effect switcher and every effect's panel.
    enum class Kind { Plain, Effects };
    explicit FilterWindow(QWidget* parent = nullptr, Kind kind = Kind::Plain);
    ~FilterWindow() override;

    Q_INVOKABLE void InitializeUI();
    // The setting the window opens with was chosen already (the command line's "-s:", which
    // the window reads itself, or a caller that loaded one): the last-used one is not loaded.
    void setStartSettingGiven(bool given) { m_settingGiven = given; }
    bool startSettingGiven() const { return m_settingGiven; }

    // 1 until OK is pressed: a close by any other way is a cancel.
    Q_PROPERTY(int closedAsCancel READ closedAsCancel)
    int closedAsCancel() const { return m_closedAsCancel; }
    Q_INVOKABLE bool isClosing() const { return m_closing; }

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
    ControlLayoutWidget* parameterPane() const;
    // A filter by kind of setting for each presets page, or none (the plain window's answer).
    virtual RadioGroupControl* CreateModeFilter();

    static int averageCharWidth();
    int SettingsWidgetMinimumWidth() const { return 15 * averageCharWidth() + 200; }
    int ParameterPaneMargin() const { return 2 * averageCharWidth() + 4; }
    int ParameterPaneWidth() const { return 21 * averageCharWidth() + 200; }
    int ControlWidth() const { return ParameterPaneWidth() - ParameterPaneMargin(); }

    // The parts.
    GeneralFilter* filterService() const { return m_general; }
    IHostAdapter* host() const { return m_host; }
    ParameterSession& session() const { return *m_session; }
    PresetSelection& presets() const { return *m_presets; }
    PreviewTrigger& previewTrigger() const { return *m_trigger; }
    WindowPanes& panes() const { return *m_panes; }
    PreviewTools& previewTools() const { return *m_tools; }
    WindowBatch& windowBatch() const { return *m_batch; }
    WindowStateStore& stateStore() const { return *m_state; }
    // None in the plain window.
    EffectSwitch* effectSwitchPart() const { return m_effects.get(); }

    // For tests and the parts.
    ParameterMap& currentMap();
    QList<ParameterMap> undoSteps() const;
    int stepsUndone() const;
    int toolMode() const;
    NotificationPanel* notificationPanel() const;
    SettingsTreeWidget* factoryTree() const;
    SettingsTreeWidget* userTree() const;
    MultipleThumbnailsWidget* batchStrip() const;
    Preview* previewScene() const;
    PreviewView* previewView() const;
    ThumbnailWidget* navigator() const;
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    QAbstractButton* handButton() const;
    QAbstractButton* zoomButton() const;
    QAbstractButton* inPreviewButton() const;
    QComboBox* splitModeBox() const;
    QTabWidget* settingsTabs() const;
    QSplitter* batchSplitter() const;
    QLineEdit* factorySearchField() const;
    QLineEdit* userSearchField() const;
    const QMultiMap<int, ParameterControl*>& controlsByKey() const;
    const std::map<std::int32_t, std::shared_ptr<SubFilterUI>>& effectPanels() const;
    FilterSwitchControl* effectSwitch() const;
    // Files whose picture could not be read: they stay in the strip, marked, and are left untouched.
    const QSet<int>& unreadableFiles() const;
    Q_INVOKABLE bool isPreviewDone() const;
    // No strip thumbnail is waiting or rendering.
    bool thumbnailsIdle() const;
    // Whether the watched object is this window or lies inside it.
    bool isOwnObject(QObject* watched) const;
    QString filterShortName() const;
    static QRect defaultGeometry(const QRect& available, const QSize& minimum);
    static QString userFolderClass(const QString& folder);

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
    // The size controls follow the user's choice of scaling mode.
    void ScalingModeChanged(int newScaling);
    void FilterModeChanged(int newMode);

public slots:
    void ShowNotifyPanel(int type, const QString& message, int infoType = 0,
                         const QString& infoUrl = QString());
    void HideNotifyPanel();
    void OnOk();
    void OnCancel();
    void OnNewSettingLoaded();
    void onSaveCurrentSettings();
    void Save() { onSaveCurrentSettings(); }
    void TriggerRedraw(lustrane::RedrawReason reason);
    void OnUIParameterChanged(int key, QVariant value);
    void UpdateView() { TriggerRedraw(3); }
    void PreviewProcessingDone();
    void AddStepToUndoStack();
    // The navigator's setting previews render again (a panel whose previews follow the current setting).
    void ReRenderCachedSettings();
    void Undo();
    void Redo();
    void DeleteSelectedUserPreset();
    void originalPressed();
    void originalReleased();
    void reject();
    void currentTabChanged();
    void CopyCurrentParametersToControls();
    // F5: the current effect's defaults in the product's window, the factory preset
    // "Factory Default" in the plain one; either way an undo step.
    void LoadNeutralSettings();
    void ShowHideLeftPane();
    void ShowHideRightPane();
    // A value a control cannot read (a damaged preset, a host's text): say what and where.
    void ReportUnreadableValue(int key, const QString& text);
    void Help();
    void UpdateWindowTitle();
    void onReloadStyle();
    void onClearStyle();
    // A size control's "Fixed" choice: the notice says what it means.
    void ShowFixedAdaptiveTipPanel(int key, QVariant value);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildUI();
    void buildLeftPane(QWidget* navigatorSection);
    void wireSession();
    void wirePresets();
    void HandleParameterChange(int key, const QVariant& value);

    GeneralFilter* m_general = nullptr;
    IHostAdapter* m_host = nullptr;
    std::unique_ptr<ParameterSession> m_session;
    std::unique_ptr<ControlRegistry> m_registry;
    std::unique_ptr<PresetSelection> m_presets;
    std::unique_ptr<PreviewTrigger> m_trigger;
    std::unique_ptr<WindowPanes> m_panes;
    std::unique_ptr<PreviewTools> m_tools;
    std::unique_ptr<WindowBatch> m_batch;
    std::unique_ptr<WindowStateStore> m_state;
    std::unique_ptr<WindowCommands> m_commands;
    std::unique_ptr<HelpMenu> m_help;
    std::unique_ptr<SettingsPane> m_settingsPane;
    std::unique_ptr<UsageConsent> m_consent;
    std::unique_ptr<EffectSwitch> m_effects;
    QBoxLayout* m_left = nullptr;
    int m_closedAsCancel = 1;
    bool m_closing = false;
    bool m_shownOnce = false;
    // A setting was current before the window was built ("-s:" or the host's).
    bool m_settingGiven = false;
};

// The window of the product, installed as the application's window factory.
void installFilterWindowFactory();

} // namespace lustrane
