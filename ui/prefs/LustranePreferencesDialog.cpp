/*
 * Replaces the base dialog's output check box with three radio buttons for where the result goes.
 * A map keyed by the stored number ties each button to its choice, and SelectionChanged copies the
 * checked button's key into m_outputLayerChoice. The choice shares the OutputOnNewLayer key with
 * the base dialog.
 */
#include "ui/prefs/LustranePreferencesDialog.h"

#include "app/PreferenceKeys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace lustrane {

LustranePreferencesDialog::LustranePreferencesDialog(GeneralFilter* general, QWidget* parent)
    : PreferencesDialog(general, parent) {
    auto* group = new QGroupBox(tr("Output On New Layer"));
    auto* grid = new QGridLayout(group);
    sectionsLayout()->addWidget(group);
    struct Row {
        // The stored number and map key, not the position on screen: 2 is shown above 1.
        int choice;
        QString text;
        QString tip;
    };
    const Row rows[] = {
        {0, tr("Off"), tr("Apply the effect on the original layer. No new layer is created.")},
        {2, tr("Apply effect on its own layer where possible"),
         tr("Apply the effect on its own layer. This new layer may be above or below the current layer.")},
        {1, tr("Duplicate layer and apply effect (recommended)"),
         tr("Duplicate the layer contents and apply the effect on the new layer. This new layer will always "
            "be "
            "above the current layer.")},
    };
    int row = 0;
    for (const Row& r : rows) {
        auto* button = new QRadioButton(r.text, group);
        button->setToolTip(r.tip);
        grid->addWidget(button, row++, 0);
        connect(button, &QRadioButton::toggled, this, &LustranePreferencesDialog::SelectionChanged);
        m_outputLayerButtons.insert(r.choice, button);
    }
    // Comes after the loop because the lookup needs the filled map.
    m_outputLayerButtons.value(m_outputLayerChoice)->setChecked(true);
    // The base class still reads and writes these two boxes, so they are hidden and not deleted.
    progressivePreviewCheck()->hide();
    outputInNewLayerCheck()->hide();
}

void LustranePreferencesDialog::SelectionChanged(bool on) {
    // Switching buttons sends two signals, one off and one on; acting on the second alone sets the
    // choice once.
    if (!on)
        return;
    for (auto it = m_outputLayerButtons.cbegin(); it != m_outputLayerButtons.cend(); ++it) {
        if (it.value()->isChecked()) {
            m_outputLayerChoice = it.key();
            return;
        }
    }
}

void LustranePreferencesDialog::LoadExtraSettings(QSettings& settings) {
    // A stored number without a button keeps the recommended choice.
    const int stored = settings.value(prefs::OutputOnNewLayer, 1).toInt();
    // A stored 7, say, falls back to button 1. Checking the button also updates
    // m_outputLayerChoice through SelectionChanged.
    if (QRadioButton* button = m_outputLayerButtons.value(stored, m_outputLayerButtons.value(1)))
        button->setChecked(true);
    progressivePreviewCheck()->setChecked(false);
    progressivePreviewCheck()->setEnabled(false);
}

void LustranePreferencesDialog::SaveExtraSettings(QSettings& settings) {
    // OnOk has just written 0 or 1 under this key from the hidden check box. This later write is
    // what lets the value 2 survive.
    settings.setValue(prefs::OutputOnNewLayer, m_outputLayerChoice);
}

} // namespace lustrane
