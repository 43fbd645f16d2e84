/*
 * Provides three controls that each edit one keyed setting: a list, a checkbox and a random seed.
 * A user's change goes out as ValueChanged, followed by AddUndoStep. A value pushed through
 * SetValueWithKey updates the widget without sending either signal; a key other than the control's
 * own is ignored, and a value that cannot be read is passed to reportUnreadable.
 */
#include "ui/controls/ChoiceControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lustrane {

// --- ListBoxControl ---

ListBoxControl::ListBoxControl(int key, const QString& label, const QString& tooltip) : m_key(key) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(label);
    m_combo = new QComboBox;
    m_label->setToolTip(tooltip);
    m_combo->setToolTip(tooltip);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_combo, 3);
    // currentIndexChanged follows every change of the row and carries the value. activated follows
    // only a choice by the user and adds the undo step, after the value.
    connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ListBoxControl::OnSelectionChanged);
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, &ListBoxControl::OnActivated);
}

// The first item added becomes the current row, so OnSelectionChanged runs and ValueChanged goes
// out while the list is being filled.
void ListBoxControl::AddItem(int value, const QString& text) {
    m_combo->addItem(text, QVariant(value));
}

void ListBoxControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    int code = 0;
    const bool readable = readPushedInt(value, code);
    const QSignalBlocker block(m_combo);
    const int index = readable ? m_combo->findData(QVariant(code), Qt::UserRole) : -1;
    if (index >= 0) {
        m_combo->setCurrentIndex(index);
    } else if (m_combo->count() > 0) {
        // A stale or unreadable code lands on the first item, so the list never shows nothing.
        m_combo->setCurrentIndex(0);
    }
    if (!readable)
        reportUnreadable(key, value);
}

void ListBoxControl::OnSelectionChanged(int newIndex) {
    // -1 means that no row is chosen. An empty list has nothing to fall back on; otherwise row 0
    // is chosen with signals blocked, so this slot is not entered again and the value goes out
    // once, below.
    if (newIndex == -1) {
        if (m_combo->count() == 0)
            return;
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(0);
        newIndex = 0;
    }
    emit ValueChanged(m_key, QVariant(m_combo->itemData(newIndex, Qt::UserRole).toInt()));
}

void ListBoxControl::OnActivated(int) {
    emit AddUndoStep();
}

// --- CheckboxControl ---

CheckboxControl::CheckboxControl(int key, const QString& label, const QString& tooltip) : m_key(key) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_box = new QCheckBox(label);
    layout->addWidget(m_box);
    setToolTip(tooltip);
    // On a click, stateChanged has already sent the value when clicked adds the undo step.
    connect(m_box, &QCheckBox::stateChanged, this, &CheckboxControl::OnCheckboxStateChanged);
    connect(m_box, &QCheckBox::clicked, this, &CheckboxControl::OnClicked);
}

void CheckboxControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    bool checked = false;
    if (!readPushedBool(value, checked))
        reportUnreadable(key, value);
    // Blocked like every other control's push: an echo would mark the setting modified.
    const QSignalBlocker block(m_box);
    m_box->setChecked(checked);
}

void CheckboxControl::OnCheckboxStateChanged(int state) {
    // A partly checked box counts as true.
    emit ValueChanged(m_key, QVariant(state != Qt::Unchecked));
}

void CheckboxControl::OnClicked(bool) {
    emit AddUndoStep();
}

// --- RandomSeedControl ---

RandomSeedControl::RandomSeedControl(int key) : m_key(key) {
    m_random.clockSeed();
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    setToolTip(tr("Controls the random aspect of the filter"));
    m_button = new QPushButton(tr("Random Seed"));
    connect(m_button, &QPushButton::clicked, this, &RandomSeedControl::OnButtonPressed);
    m_edit = new QLineEdit;
    m_edit->setValidator(new QIntValidator(m_minimumSeed, m_maximumSeed, m_edit));
    m_edit->setMaxLength(4);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setFixedWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("%1").arg(999900)));
    m_edit->installEventFilter(this);
    m_edit->setText(QStringLiteral("%1").arg(m_seed));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_edit);
    layout->addStretch();
    // Without focus or hover the field looks like plain text.
    setStyleSheet(
        QStringLiteral("QLineEdit:!focus:!hover { border: none ; background-color: transparent; }"));
}

void RandomSeedControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    int seed = 0;
    if (!readPushedInt(value, seed)) {
        seed = m_minimumSeed;
        reportUnreadable(key, value);
    }
    // m_seed changes along with the text, so a later loss of focus finds the two equal and reports
    // nothing.
    m_seed = seed;
    m_edit->setText(QStringLiteral("%1").arg(seed));
}

void RandomSeedControl::OnButtonPressed() {
    // The upper bound is exclusive, so one past the maximum lets 9999 be drawn too.
    m_seed = m_random.between(m_minimumSeed, m_maximumSeed + 1);
    m_edit->setText(QStringLiteral("%1").arg(m_seed));
    emit ValueChanged(m_key, QVariant(m_seed));
    emit AddUndoStep();
}

// Watches the field for the two ends of an edit: loss of focus, and Return or Enter. Returning
// false lets the field handle the event as well. After Return, the later loss of focus finds
// nothing changed and stays silent.
bool RandomSeedControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            OnValueChanged();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                OnValueChanged();
        }
    }
    return false;
}

// Takes the text if it is a whole number in range and otherwise puts m_seed back. With m_seed at
// 12, an empty field turns back to 12, 0012 reads as 12 and reports nothing, and 13 is stored and
// reported with an undo step.
void RandomSeedControl::OnValueChanged() {
    bool ok = false;
    const int typed = m_edit->text().toInt(&ok, 10);
    if (!ok || typed < m_minimumSeed || typed > m_maximumSeed) {
        m_edit->setText(QStringLiteral("%1").arg(m_seed));
        return;
    }
    // Compared with what this control last showed or reported, not with a map it does not own.
    if (typed == m_seed)
        return;
    m_seed = typed;
    emit ValueChanged(m_key, QVariant(m_seed));
    emit AddUndoStep();
}

} // namespace lustrane
