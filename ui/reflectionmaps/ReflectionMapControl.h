/*
 * Declares the control through which one effect parameter gets its reflection map. It keeps a
 * single ReflectionMapValue under one key. The public slots take in the events of the radio
 * buttons, sliders, buttons and the two map trees, while the accessors hand out the widgets
 * themselves. A new value from outside arrives through SetValueWithKey.
 */
#pragma once

#include "renderkit/reflection/ReflectionMapValue.h"
#include "ui/controls/widgets/ParameterControl.h"

class QAction;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace lustrane {

class IntSliderControl;
class ReflectionMapTreeWidget;
class VTRollUpControl;

// Chooses an effect's reflection map: none, or a map of the factory or the user library,
// with its strength and blur. Its value is the text the effects read.
class ReflectionMapControl : public ParameterControl {
    Q_OBJECT
public:
    ReflectionMapControl(int key, bool withModeRadios, bool withStrength, bool withBlur);

    // Holds m_key alone: strength and blur have no keys of their own here, as they are part of the
    // one value.
    QVector<int> GetKeys() override { return {m_key}; }
    // Refers to the member itself, so what the caller sees changes with the control. Copy it to
    // keep an earlier state or to outlive the control.
    const ReflectionMapValue& value() const { return m_value; }

    VTRollUpControl* section() const { return m_section; }
    QRadioButton* radioNone() const { return m_radioNone; }
    QRadioButton* radioFile() const { return m_radioFile; }
    QTabWidget* tabs() const { return m_tabs; }
    ReflectionMapTreeWidget* factoryTree() const { return m_factoryTree; }
    ReflectionMapTreeWidget* userTree() const { return m_userTree; }
    QAction* importAction() const { return m_importAction; }
    QAction* deleteAction() const { return m_deleteAction; }
    IntSliderControl* strengthSlider() const { return m_strengthSlider; }
    IntSliderControl* blurSlider() const { return m_blurSlider; }
    // Shown while the chosen map cannot be used; the effect then renders without it.
    QLabel* missingNotice() const { return m_missingNotice; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant val) override;
    void onRadioNoneChanged(bool val);
    void onRadioFileChanged(bool val);
    void onSliderStrengthChanged(int key, QVariant val);
    void onSliderBlurChanged(int key, QVariant val);
    void onSliderBlurUndo();
    void onButtonAddClicked();
    void onButtonDeleteClicked();
    void onButtonExportClicked();
    void onButtonEditClicked();
    void onFactoryMapSelected(const QString& file);
    void onUserMapSelected(const QString& file);
    void onUserMapSelectionRemoved();
    void UserFolderPathChanged();

private:
    void refreshEnabledStates();
    void report();
    void fallBackToDefaultMap();
    void updateMissingNotice();

    int m_key;
    ReflectionMapValue m_value;
    // The widget pointers start as null, so the accessor of a part that was not created returns
    // null rather than an undefined pointer.
    VTRollUpControl* m_section = nullptr;
    QRadioButton* m_radioNone = nullptr;
    QRadioButton* m_radioFile = nullptr;
    QTabWidget* m_tabs = nullptr;
    ReflectionMapTreeWidget* m_factoryTree = nullptr;
    ReflectionMapTreeWidget* m_userTree = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_deleteAction = nullptr;
    IntSliderControl* m_strengthSlider = nullptr;
    IntSliderControl* m_blurSlider = nullptr;
    QLabel* m_missingNotice = nullptr;
};

} // namespace lustrane
