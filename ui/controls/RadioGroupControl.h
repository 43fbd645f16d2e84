#pragma once

#include "ui/controls/widgets/ParameterControl.h"

#include <map>
#include <vector>

class QGridLayout;
class QRadioButton;

namespace lustrane {

class VTRollUpControl;

// One int parameter with a few named values: radio buttons in a grid inside a section.
class RadioGroupControl : public ParameterControl {
    Q_OBJECT
public:
    RadioGroupControl(int key, const QString& title, const QString& tooltip, int columns, int rows);

    QVector<int> GetKeys() override { return {m_key}; }
    // Into the first free cell, rows from the top; nothing when every cell is taken.
    void AddButton(int value, const QString& text, const QString& tooltip);
    // A full-width line below the buttons.
    void AddWidget(QWidget* widget);
    QRadioButton* button(int value) const;
    // The values of the buttons in the order they were added.
    const std::vector<int>& buttonValues() const { return m_order; }
    VTRollUpControl* section() const { return m_section; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;

protected slots:
    void selectionChanged(bool checked);

private:
    int m_key;
    std::map<int, QRadioButton*> m_buttons;
    std::vector<int> m_order;
    int m_columns;
    int m_rows;
    QGridLayout* m_grid;
    VTRollUpControl* m_section;
};

} // namespace lustrane
