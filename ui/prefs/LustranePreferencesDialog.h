#pragma once

#include "ui/prefs/PreferencesDialog.h"

#include <QMap>

class QRadioButton;

namespace lustrane {

// The preferences of the product's window: where the result goes in the host's image
// (the original layer, a duplicate, a layer of its own) instead of the single check box,
// and no progressive-preview option.
class LustranePreferencesDialog : public PreferencesDialog {
    Q_OBJECT
public:
    explicit LustranePreferencesDialog(GeneralFilter* general, QWidget* parent = nullptr);

    int outputLayerChoice() const { return m_outputLayerChoice; }
    QRadioButton* outputLayerButton(int choice) const { return m_outputLayerButtons.value(choice); }

public slots:
    void SelectionChanged(bool on);

protected:
    void SaveExtraSettings(QSettings& settings) override;
    void LoadExtraSettings(QSettings& settings) override;

private:
    QMap<int, QRadioButton*> m_outputLayerButtons;
    int m_outputLayerChoice = 1;
};

} // namespace lustrane
