/*
 * Turns a panel's pane into plain text and reads the stored golden texts that such dumps are
 * compared with. dumpPanel walks the pages and their columns in order, opens sections through
 * sectionControls, and hands each control to dumpControl, which appends lines to one shared list.
 * The small text helpers keep codes, quotes and slider records in one format throughout. Any
 * change to that format changes the dumps, so the golden files have to change with it.
 */
#pragma once

#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LayerFillControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/ParameterControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/panels/ControlLayoutWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTextStream>

namespace lustrane::test {

// Writes the four bytes of a code as characters, highest byte first: 0x4D4D7A7A gives "MMzz". The
// result always has four characters, so a small number such as 1 becomes three null characters and
// a character of value 1.
inline QString codeText(int code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char((static_cast<unsigned>(code) >> shift) & 0xff));
    return text;
}

// Quotes make an empty text visible as "" and show spaces at either end. The text itself is not
// escaped, so a line break in a tip also breaks the line of the dump.
inline QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

inline QString sliderText(const SliderSettings& s) {
    QString text = QStringLiteral("label=%1 tip=%2 range=%3..%4")
                       .arg(quoted(s.label), quoted(s.tooltip))
                       .arg(s.minimum)
                       .arg(s.maximum);
    if (s.midpointPosition > 0.0 && s.midpointPosition < 1.0)
        text += QStringLiteral(" midpoint=%1@%2").arg(s.midpointValue).arg(s.midpointPosition);
    text += QStringLiteral(" step=%1 %2 labelWidth=%3")
                .arg(s.step)
                .arg(s.integer ? QStringLiteral("int") : QStringLiteral("double"))
                .arg(s.labelWidth);
    return text;
}

// One control: its kind, name, keys, texts, items and ranges; no geometry.
inline void dumpControl(ParameterControl* control, const QString& indent, QStringList& lines) {
    // A control may stand for several keys, which are joined by commas on its first line.
    QStringList keys;
    for (int key : control->GetKeys())
        keys << codeText(key);
    QString head = indent + QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') +
                   keys.join(QLatin1Char(','));
    if (!control->objectName().isEmpty())
        head += QStringLiteral(" name=") + control->objectName();
    lines << head;
    const QString in = indent + QStringLiteral("  ");
    if (!control->toolTip().isEmpty())
        lines << in + QStringLiteral("tip=") + quoted(control->toolTip());
    // Tested ahead of the plain slider, so such a control is written with one line for each mode.
    // This branch and the next three return early, which keeps the general label lines at the end
    // from repeating their texts.
    if (auto* multi = qobject_cast<MultiModeSliderControl*>(control)) {
        for (const auto& mode : multi->settingsByMode())
            lines << in + codeText(mode.first) + QStringLiteral(": ") + sliderText(mode.second);
        return;
    }
    if (auto* slider = qobject_cast<SliderControl*>(control)) {
        lines << in + sliderText(slider->settings());
        return;
    }
    if (auto* radio = qobject_cast<RadioGroupControl*>(control)) {
        // A radio group may have no section; then the title is left out and only the buttons are
        // listed.
        if (radio->section()) {
            lines << in + QStringLiteral("title=") + quoted(radio->section()->title());
            if (!radio->section()->toolTip().isEmpty())
                lines << in + QStringLiteral("tip=") + quoted(radio->section()->toolTip());
        }
        for (int value : radio->buttonValues()) {
            QRadioButton* b = radio->button(value);
            lines << in + QStringLiteral("button %1 %2 tip=%3")
                              .arg(codeText(value), quoted(b->text()), quoted(b->toolTip()));
        }
        return;
    }
    if (auto* fill = qobject_cast<LayerFillControl*>(control)) {
        lines << in + QStringLiteral("title=") + quoted(fill->section()->title());
        // A fill control need not have every choice, so null buttons are skipped. The swatches
        // below are treated the same way, and each takes its text from the first label found
        // inside it.
        for (QRadioButton* b : {fill->colorRadio(), fill->noneRadio(), fill->transparentRadio()})
            if (b)
                lines << in + QStringLiteral("choice %1 tip=%2").arg(quoted(b->text()), quoted(b->toolTip()));
        for (ColorControl* c : {fill->firstColorControl(), fill->secondColorControl()})
            if (c)
                lines << in + QStringLiteral("swatch %1 tip=%2")
                                  .arg(quoted(c->findChild<QLabel*>()->text()), quoted(c->toolTip()));
        return;
    }
    // Reached by controls that did not return above. The search covers nested widgets too, and
    // labels without text are left out.
    for (QLabel* label : control->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            lines << in + QStringLiteral("text=") + quoted(label->text());
    // The combo box has a tip of its own, separate from the control's tip written earlier, so both
    // can appear.
    if (auto* list = qobject_cast<ListBoxControl*>(control)) {
        if (!list->comboBox()->toolTip().isEmpty())
            lines << in + QStringLiteral("tip=") + quoted(list->comboBox()->toolTip());
        for (int i = 0; i < list->comboBox()->count(); ++i)
            lines << in + QStringLiteral("item %1 %2")
                              .arg(codeText(list->comboBox()->itemData(i).toInt()),
                                   quoted(list->comboBox()->itemText(i)));
    }
    if (auto* check = qobject_cast<CheckboxControl*>(control))
        lines << in + QStringLiteral("check=") + quoted(check->checkBox()->text());
}

// The controls of a section, those not inside another control.
inline QList<ParameterControl*> sectionControls(VTRollUpControl* section) {
    QList<ParameterControl*> controls;
    for (ParameterControl* c : section->findChildren<ParameterControl*>()) {
        // Climbs the parents until it meets the section or another control. A control within a
        // plain row widget reaches the section and is kept; one inside a compound control meets
        // that control first and is left out, as it belongs to its owner.
        QObject* p = c->parent();
        while (p && p != section && !qobject_cast<ParameterControl*>(p))
            p = p->parent();
        if (p == section)
            controls << c;
    }
    return controls;
}

// The pages of a panel's pane, top to bottom.
inline QString dumpPanel(ControlLayoutWidget* pane) {
    QStringList lines;
    for (int i = 0; i < pane->tabs()->count(); ++i) {
        lines << QStringLiteral("page ") + quoted(pane->tabs()->tabText(i));
        auto* page = qobject_cast<TabWidget*>(pane->tabs()->widget(i));
        // A tab of another type keeps its title line in the dump but adds no contents.
        if (!page)
            continue;
        QLayout* column = page->controlColumn();
        for (int j = 0; j < column->count(); ++j) {
            // Layout items without a widget, such as spacers, give null here; both casts then fail
            // and nothing is written.
            QWidget* widget = column->itemAt(j)->widget();
            if (auto* control = qobject_cast<ParameterControl*>(widget)) {
                dumpControl(control, QStringLiteral("  "), lines);
            } else if (auto* section = qobject_cast<VTRollUpControl*>(widget)) {
                lines << QStringLiteral("  section ") + quoted(section->title());
                for (ParameterControl* c : sectionControls(section))
                    dumpControl(c, QStringLiteral("    "), lines);
            } else if (widget) {
                // Other widgets are noted by class name alone, so adding or removing one still
                // changes the dump.
                lines << QStringLiteral("  widget ") + QString::fromLatin1(widget->metaObject()->className());
            }
        }
    }
    // The text ends with a line break even for a pane without pages, so a dump is never empty.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The folder comes from the source directory set at build time, so the tests find the files from
// any working directory.
inline QString goldenPath(const QString& name) {
    return QStringLiteral(LUSTRANE_SOURCE_DIR "/tests/ui/golden/") + name + QStringLiteral(".txt");
}

inline QString readGolden(const QString& name) {
    QFile file(goldenPath(name));
    // A file that cannot be opened reads as an empty string, which never equals a dump because a
    // dump has at least a line break. Text mode turns Windows line ends into the plain ones
    // dumpPanel writes.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace lustrane::test
