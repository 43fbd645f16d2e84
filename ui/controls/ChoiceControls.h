/*
 * Defines three parameter editors on a common base: a list of coded items, a check box and a seed
 * field with a button. Each keeps the key given at construction, answers it from GetKeys, takes
 * pushed values through SetValueWithKey and has its own AddUndoStep signal. The accessors for the
 * child widgets hand out the very objects the control works with, not copies.
 */
#pragma once

#include "image/RandomGenerator.h"
#include "ui/controls/widgets/ParameterControl.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lustrane {

// A labelled drop-down list; the value is the int code of the chosen item.
class ListBoxControl : public ParameterControl {
    Q_OBJECT
public:
    ListBoxControl(int key, const QString& label, const QString& tooltip);

    // The base interface allows several keys for one control, hence the vector; this control
    // answers with its single key.
    QVector<int> GetKeys() override { return {m_key}; }
    void AddItem(int value, const QString& text);
    QComboBox* comboBox() const { return m_combo; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;

protected slots:
    virtual void OnSelectionChanged(int newIndex);
    virtual void OnActivated(int index);

private:
    int m_key;
    QLabel* m_label;
    QComboBox* m_combo;
};

// A check box; the value is a bool.
class CheckboxControl : public ParameterControl {
    Q_OBJECT
public:
    CheckboxControl(int key, const QString& label, const QString& tooltip);

    QVector<int> GetKeys() override { return {m_key}; }
    QCheckBox* checkBox() const { return m_box; }

signals:
    void AddUndoStep();

protected slots:
    virtual void OnCheckboxStateChanged(int state);

public slots:
    void SetValueWithKey(int key, QVariant value) override;

protected slots:
    virtual void OnClicked(bool checked);

private:
    int m_key;
    QCheckBox* m_box;
};

// A "Random Seed" button beside a four-digit field; the value is a seed in 1..9999.
class RandomSeedControl : public ParameterControl {
    Q_OBJECT
public:
    explicit RandomSeedControl(int key);

    QVector<int> GetKeys() override { return {m_key}; }
    int seed() const { return m_seed; }
    QPushButton* button() const { return m_button; }
    QLineEdit* editBox() const { return m_edit; }
    // Returned by reference, so drawing from it changes the state of the control's own generator;
    // a copy would leave that one where it was.
    RandomGenerator& generator() { return m_random; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;
    virtual void OnValueChanged();
    void OnButtonPressed();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_key;
    int m_minimumSeed = 1;
    int m_maximumSeed = 9999;
    // Starts at the lower bound, so seed() is already within the range before a value has been
    // set.
    int m_seed = 1;
    RandomGenerator m_random;
    QPushButton* m_button;
    QLineEdit* m_edit;
};

} // namespace lustrane
