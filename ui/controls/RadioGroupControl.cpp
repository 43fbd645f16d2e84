/*
 * Offers the values of one int parameter as radio buttons and reports the chosen one. The map from
 * value to button serves both directions: a pushed value looks up its button, and a toggle is
 * traced back to its value. Pushed values are applied with the buttons' signals blocked, so only
 * other changes of the selection lead to a value and an undo step.
 */
#include "ui/controls/RadioGroupControl.h"

#include "ui/controls/widgets/VTRollUpControl.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lustrane {

RadioGroupControl::RadioGroupControl(int key, const QString& title, const QString& tooltip, int columns,
                                     int rows)
    : m_key(key), m_columns(columns), m_rows(rows) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QGridLayout;
    const int h = fontMetrics().height();
    // The top margin grows with the font: a height of 16 gives 6 + 3 = 9, and a height of 12 or
    // less gives 3.
    const int top = std::max(0, int(std::trunc((h - 12) * 1.5))) + 3;
    m_grid->setContentsMargins(8, top, 8, 8);
    m_section = new VTRollUpControl(title, 14, nullptr);
    m_section->AddLayout(m_grid);
    m_section->setToolTip(tooltip);
    layout->addWidget(m_section, 0);
}

void RadioGroupControl::AddButton(int value, const QString& text, const QString& tooltip) {
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            if (m_grid->itemAtPosition(row, column))
                continue;
            auto* button = new QRadioButton(text);
            button->setMinimumHeight(15);
            if (!tooltip.isEmpty())
                button->setToolTip(tooltip);
            // Each value should be added once: a repeat would replace the map entry while the
            // earlier button stayed in the grid.
            m_buttons[value] = button;
            m_order.push_back(value);
            m_grid->addWidget(button, row, column, Qt::AlignLeft | Qt::AlignVCenter);
            connect(button, &QRadioButton::toggled, this, &RadioGroupControl::selectionChanged);
            return;
        }
    }
}

void RadioGroupControl::AddWidget(QWidget* widget) {
    // Buttons fill rows 0 to m_rows - 1, so row m_rows is the first one below them and AddButton
    // never searches it.
    m_grid->addWidget(widget, m_rows, 0, 1, m_columns);
}

QRadioButton* RadioGroupControl::button(int value) const {
    // Uses find because indexing would insert a null button, which the loops over m_buttons would
    // then use.
    const auto found = m_buttons.find(value);
    return found == m_buttons.end() ? nullptr : found->second;
}

void RadioGroupControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    int v = 0;
    if (!readPushedInt(value, v)) {
        reportUnreadable(key, value);
        return;
    }
    QRadioButton* target = button(v);
    // A value with no button leaves the present selection as it is and is not reported.
    if (!target)
        return;
    // The button that loses its check reports a toggle too: block every button.
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (const auto& entry : m_buttons)
        blocks.push_back(std::make_unique<QSignalBlocker>(entry.second));
    // The blockers live until the function returns, so signals resume right after this change.
    target->setChecked(true);
}

void RadioGroupControl::selectionChanged(bool checked) {
    // Moving from one button to another toggles both; ignoring the one switched off leaves a
    // single report per change.
    if (!checked)
        return;
    for (const auto& entry : m_buttons) {
        if (entry.second->isChecked()) {
            emit ValueChanged(m_key, QVariant(entry.first));
            emit AddUndoStep();
            return;
        }
    }
}

} // namespace lustrane
