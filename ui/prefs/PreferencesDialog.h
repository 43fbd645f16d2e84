#pragma once

#include "filter/values/VTColor.h"

#include <QDialog>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSlider;
class QVBoxLayout;

namespace lustrane {

class ColorControl;
class GeneralFilter;
class SliderEditBox;

// The application-wide preferences. Every value is loaded from the settings store when
// the dialog is built and stored only by OK; Cancel stores nothing. Two actions change
// the store at once: the import of the previous version's presets and the reset of
// dismissed notifications.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    // general: the filter service whose product and host the dialog shows (may be null).
    explicit PreferencesDialog(GeneralFilter* general, QWidget* parent = nullptr);

    // Loads every value into the controls. The creator of a subclass calls it again once
    // the subclass is complete, so that its LoadExtraSettings runs.
    void ReadSettings();
    QVBoxLayout* sectionsLayout() const { return m_sectionsLayout; }

    // The statistics live above this folder: the program installs what deletes their
    // queued reports when the user switches them off.
    static void setPendingReportsDeleter(std::function<void()> deleter);
    // The documentation site that "Learn More" opens (scheme and host): the setting
    // "Documentation Site" at the root, which the effect notices' links use too; none by default.
    static QString documentationSite();

    // For tests.
    QCheckBox* progressivePreviewCheck() const { return m_progressivePreviewCheck; }
    QCheckBox* outputInNewLayerCheck() const { return m_outputInNewLayerCheck; }
    QCheckBox* statisticsCheck() const { return m_statisticsCheck; }
    QSlider* speedSlider() const { return m_speedSlider; }
    QSlider* jpegQualitySlider() const { return m_jpegQualitySlider; }
    SliderEditBox* gridSizeEdit() const { return m_gridSizeEdit; }
    ColorControl* checkerColor1() const { return m_checkerColor1; }
    ColorControl* checkerColor2() const { return m_checkerColor2; }
    VTColor customMatteColor() const { return m_customMatteColor; }
    QComboBox* styleCombo() const { return m_styleCombo; }
    QGroupBox* checkerboardGroup() const { return m_checkerboardGroup; }
    QPushButton* resetNotificationsButton() const { return m_resetNotificationsButton; }
    QLabel* notificationsLabel() const { return m_notificationsLabel; }
    QLineEdit* userFolderEdit() const { return m_userFolderEdit; }
    QPushButton* button(const QString& text) const;

signals:
    void newUserSettingsAdded();
    void UserFolderPathChanged();
    void setBackgroundColor(int key, QVariant value);

public slots:
    void doUpdate();
    void OnOk();
    void FillBackgroundStyleImages(QComboBox* control = nullptr);
    void UpdateUI();
    void ResetCheckerboardToDefaults();
    void ResetWarnings();
    void ReadWarnings();
    void OnChangeUserFolder();
    void OnResetUserFolder();
    void OnLearnMore();

protected:
    // Both run inside the group "FilterDialog". Empty here.
    virtual void SaveExtraSettings(QSettings& settings);
    virtual void LoadExtraSettings(QSettings& settings);

private:
    QGroupBox* buildPerformance();
    QGroupBox* buildTransparency();
    QGroupBox* buildUserFolder();
    QGroupBox* buildMiscellaneous();
    QPushButton* addButton(const QString& text, const QString& tip);
    void selectStyleIfNone();

    GeneralFilter* m_general;
    QCheckBox* m_progressivePreviewCheck = nullptr;
    QCheckBox* m_outputInNewLayerCheck = nullptr;
    QCheckBox* m_statisticsCheck = nullptr;
    QSlider* m_speedSlider = nullptr;
    QSlider* m_jpegQualitySlider = nullptr;
    SliderEditBox* m_gridSizeEdit = nullptr;
    ColorControl* m_checkerColor1 = nullptr;
    ColorControl* m_checkerColor2 = nullptr;
    VTColor m_customMatteColor;
    QComboBox* m_styleCombo = nullptr;
    QGroupBox* m_checkerboardGroup = nullptr;
    QGroupBox* m_transparencyGroup = nullptr;
    QLabel* m_importLabel = nullptr;
    QPushButton* m_resetNotificationsButton = nullptr;
    QLabel* m_notificationsLabel = nullptr;
    QLineEdit* m_userFolderEdit = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QList<QPushButton*> m_buttons;
};

// The stored user folder ("User Folder" at the root), by default the roaming folder.
QString userFolderSetting();

} // namespace lustrane
