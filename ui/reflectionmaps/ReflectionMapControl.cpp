/*
 * Edits one reflection map parameter: its mode, the chosen map and, optionally, strength and blur.
 * The parts live together in m_value; the slots of the radio buttons, trees and sliders change
 * their part, refresh the enabled states and the notice, and send the whole value out through
 * report. SetValueWithKey runs the other way and brings a value from outside into the widgets,
 * with the signals of radio buttons and sliders blocked. Factory and imported maps have a tree and
 * a tab each, and deletion works on the imported ones.
 */
#include "ui/reflectionmaps/ReflectionMapControl.h"

#include "filter/ParameterRegistry.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lustrane {

namespace {

// The title bar's plus and minus, drawn here so they need no picture files.
QIcon signIcon(bool plus) {
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mode == QIcon::Active ? QColor(40, 120, 220) : QColor(90, 90, 90));
        // On the 16 by 16 picture the bar spans 3 to 13 across and 7 to 9 down; the plus adds the
        // same bar upright, so that they cross at 8, 8.
        painter.drawRoundedRect(QRectF(3, 7, 10, 2), 1, 1);
        if (plus)
            painter.drawRoundedRect(QRectF(7, 3, 2, 10), 1, 1);
        // The painter has to let go of the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(pixmap, mode, QIcon::Off);
    }
    return icon;
}

QScrollArea* treePage(ReflectionMapTreeWidget* tree, int minimumHeight) {
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("ReflectionTabWidget"));
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page->setMinimumHeight(minimumHeight);
    // The layout sits on the scroll area itself instead of using setWidget, so the tree is resized
    // with the page and not scrolled by it. Adding the tree also makes the page its parent.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    return page;
}

} // namespace

ReflectionMapControl::ReflectionMapControl(int key, bool withModeRadios, bool withStrength, bool withBlur)
    : m_key(key) {
    setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_section = new VTRollUpControl(tr("Reflection Map"), 14, 0, this);
    outer->addWidget(m_section);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_section->AddWidget(content);

    // The registry's default for this key is the starting value, and its strength and blur become
    // the sliders' defaults.
    const ReflectionMapValue defaults(parameterDefault(key).toString());
    m_value = defaults;

    // The radio buttons and both sliders are optional, so the other methods test their pointers
    // before use.
    if (withModeRadios) {
        m_radioNone = new QRadioButton(tr("None"), content);
        m_radioNone->setObjectName(QStringLiteral("reflectRadioNone"));
        m_radioNone->setToolTip(tr("No reflection map"));
        m_radioFile = new QRadioButton(tr("Select from File"), content);
        m_radioFile->setObjectName(QStringLiteral("reflectRadioFile"));
        m_radioFile->setToolTip(tr("Read reflection map from file"));
        // The two buttons share a parent, so Qt makes them exclusive: choosing one toggles the
        // other off, and both slots are called. That is why each slot ignores false.
        connect(m_radioNone, &QRadioButton::toggled, this, &ReflectionMapControl::onRadioNoneChanged);
        connect(m_radioFile, &QRadioButton::toggled, this, &ReflectionMapControl::onRadioFileChanged);
        column->addWidget(m_radioNone);
        column->addWidget(m_radioFile);
    }

    m_tabs = new QTabWidget;
    QFont small;
    small.setPointSize(9);
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("%1 { font-size:%2pt; %3}")
                                        .arg(QStringLiteral("QTabBar"))
                                        .arg(small.pointSize())
                                        .arg(QString()));
    m_tabs->setObjectName(QStringLiteral("RelfectionMapTab"));
    m_tabs->tabBar()->setObjectName(QStringLiteral("RelfectionMapTabBar"));
    m_tabs->setUsesScrollButtons(false);

    m_factoryTree = new ReflectionMapTreeWidget(ReflectionMapTreeWidget::FactoryMaps, this);
    m_factoryTree->setToolTip(tr("Built in reflection maps for the current filter"));
    m_factoryTree->setHeaderHidden(true);
    connect(m_factoryTree, &ReflectionMapTreeWidget::MapSelected, this,
            &ReflectionMapControl::onFactoryMapSelected);
    m_userTree = new ReflectionMapTreeWidget(ReflectionMapTreeWidget::UserMaps, this);
    m_userTree->setToolTip(tr("Custom reflection maps you have saved"));
    m_userTree->setHeaderHidden(true);
    connect(m_userTree, &ReflectionMapTreeWidget::MapSelected, this,
            &ReflectionMapControl::onUserMapSelected);
    connect(m_userTree, &ReflectionMapTreeWidget::SelectionRemoved, this,
            &ReflectionMapControl::onUserMapSelectionRemoved);
    // The order of the tabs is relied on elsewhere: setCurrentIndex uses 0 for the factory maps
    // and 1 for the imported ones.
    m_tabs->addTab(treePage(m_factoryTree, 200), tr("Factory"));
    m_tabs->addTab(treePage(m_userTree, 180), tr("Imported"));

    m_deleteAction = new QAction(tr("Delete Reflection Map"), this);
    m_deleteAction->setIcon(signIcon(false));
    m_deleteAction->setCheckable(false);
    m_deleteAction->setToolTip(tr("Delete Selected Reflection Map"));
    connect(m_deleteAction, &QAction::triggered, this, &ReflectionMapControl::onButtonDeleteClicked);
    m_section->AddToolBarAction(m_deleteAction);
    m_importAction = new QAction(tr("Import Reflection Map"), this);
    m_importAction->setToolTip(tr("Import Reflection Map"));
    m_importAction->setIcon(signIcon(true));
    m_importAction->setCheckable(false);
    connect(m_importAction, &QAction::triggered, this, &ReflectionMapControl::onButtonAddClicked);
    m_section->AddToolBarAction(m_importAction);

    m_factoryTree->LoadMapFolder(false);
    m_userTree->LoadMapFolder(false);
    column->addWidget(m_tabs);

    m_missingNotice = new QLabel(content);
    m_missingNotice->setWordWrap(true);
    m_missingNotice->setStyleSheet(QStringLiteral("color: #b03a00;"));
    m_missingNotice->hide();
    column->addWidget(m_missingNotice);

    // The slots ignore the key that comes with a slider's value, since strength and blur are only
    // parts of the one value sent under m_key.
    if (withStrength) {
        m_strengthSlider = new IntSliderControl(
            -1, tr("Reflection Strength"),
            tr("Controls the blending of surface color and reflection map color"), 1, 100, 0);
        m_strengthSlider->setDefaultValue(defaults.strength);
        connect(m_strengthSlider, &ParameterControl::ValueChanged, this,
                &ReflectionMapControl::onSliderStrengthChanged);
        column->addWidget(m_strengthSlider);
    }
    if (withBlur) {
        m_blurSlider =
            new IntSliderControl(-1, tr("Blur"), tr("Amount to blur the reflection map"), 0, 100, 0);
        m_blurSlider->setDefaultValue(defaults.blur);
        connect(m_blurSlider, &ParameterControl::ValueChanged, this,
                &ReflectionMapControl::onSliderBlurChanged);
        connect(m_blurSlider, &SliderControl::AddUndoStep, this, &ReflectionMapControl::onSliderBlurUndo);
        column->addWidget(m_blurSlider);
    }
}

void ReflectionMapControl::refreshEnabledStates() {
    const bool enabled = m_value.mode == ReflectionMapValue::kModeFromFile;
    m_tabs->setEnabled(enabled);
    m_factoryTree->setEnabled(enabled);
    m_userTree->setEnabled(enabled);
    if (m_strengthSlider)
        m_strengthSlider->setEnabled(enabled);
    if (m_blurSlider)
        m_blurSlider->setEnabled(enabled);
    updateMissingNotice();
}

void ReflectionMapControl::updateMissingNotice() {
    QString problem;
    QString damage;
    if (m_value.mode == ReflectionMapValue::kModeFromFile) {
        const QString folder = reflectionMapFolder(!m_value.factory);
        problem = m_value.fileName.isEmpty() ? tr("No reflection map is chosen.")
                                             : reflectionMapImageProblem(folder, m_value.fileName);
        // Damage is looked for only in a file that is otherwise usable, so at most one of the two
        // texts is filled. Without a map from file both stay empty and the notice is hidden.
        if (problem.isEmpty())
            damage = reflectionMapImageDamage(mapFileInFolder(folder, m_value.fileName));
    }
    if (!damage.isEmpty()) {
        m_missingNotice->setText(tr("The reflection map \"%1\" has corrupt data; the picture may be damaged, its "
                                    "lost parts render grey.")
                                     .arg(reflectionMapDisplayName(m_value.fileName)));
        m_missingNotice->show();
        return;
    }
    if (problem.isEmpty()) {
        m_missingNotice->hide();
        m_missingNotice->clear();
        return;
    }
    m_missingNotice->setText(
        tr("The reflection map \"%1\" cannot be used: %2 The effect renders without a reflection map.")
            .arg(reflectionMapDisplayName(m_value.fileName), problem));
    m_missingNotice->show();
}

void ReflectionMapControl::report() {
    // The whole value goes out as one string, even when a slot changed only one part of it.
    emit ValueChanged(m_key, formatReflectionMapValue(m_value));
}

void ReflectionMapControl::SetValueWithKey(int key, QVariant val) {
    // A value for another key, or one that is not a string, leaves the control unchanged.
    if (key != m_key || val.type() != QVariant::String)
        return;
    m_value = parseReflectionMapValue(val.toString());
    const bool fromFile = m_value.mode == ReflectionMapValue::kModeFromFile;
    if (m_radioNone) {
        // Without the blockers setChecked would run the toggled slots, which would report the
        // value back and add an undo step for a change the user did not make here.
        const QSignalBlocker noneBlocker(m_radioNone);
        const QSignalBlocker fileBlocker(m_radioFile);
        m_radioNone->setChecked(!fromFile);
        m_radioFile->setChecked(fromFile);
    }
    // The factory flag alone decides this, so with mode None the tree is still pointed at the map
    // that applies once a file is selected again.
    if (m_value.factory) {
        m_factoryTree->SelectSettingInTree(m_value.fileName);
        m_tabs->setCurrentIndex(0);
    } else {
        m_userTree->SelectSettingInTree(m_value.fileName);
        m_tabs->setCurrentIndex(1);
    }
    if (m_strengthSlider) {
        const QSignalBlocker blocker(m_strengthSlider);
        m_strengthSlider->SetValue(m_value.strength);
    }
    if (m_blurSlider) {
        const QSignalBlocker blocker(m_blurSlider);
        m_blurSlider->SetValue(m_value.blur);
    }
    refreshEnabledStates();
}

void ReflectionMapControl::onRadioNoneChanged(bool val) {
    if (!val)
        return;
    // File name, strength and blur stay in m_value, so returning to Select from File brings the
    // same map back.
    m_value.mode = ReflectionMapValue::kModeNone;
    refreshEnabledStates();
    report();
    emit AddUndoStep();
}

void ReflectionMapControl::onRadioFileChanged(bool val) {
    if (!val)
        return;
    m_value.mode = ReflectionMapValue::kModeFromFile;
    refreshEnabledStates();
    report();
    emit AddUndoStep();
}

void ReflectionMapControl::onSliderStrengthChanged(int, QVariant val) {
    m_value.strength = val.toInt();
    refreshEnabledStates();
    report();
    emit AddUndoStep();
}

void ReflectionMapControl::onSliderBlurChanged(int, QVariant val) {
    // Unlike strength, blur asks for no undo step here. The slider signals that separately through
    // AddUndoStep, so several reported changes can share one step: 10, 15 and 30 may go out as
    // three values and be undone as one.
    m_value.blur = val.toInt();
    refreshEnabledStates();
    report();
}

void ReflectionMapControl::onSliderBlurUndo() {
    emit AddUndoStep();
}

void ReflectionMapControl::onButtonAddClicked() {
    // A successful import only brings the Imported tab forward here; the value changes when the
    // tree signals MapSelected.
    if (m_userTree->ImportMap())
        m_tabs->setCurrentIndex(1);
}

void ReflectionMapControl::onButtonDeleteClicked() {
    // The fallback is for a tree left without a current item; if another map is current after the
    // deletion, this slot leaves the tab and the value alone.
    if (m_userTree->DeleteSelectedMap() && !m_userTree->currentItem())
        fallBackToDefaultMap();
}

void ReflectionMapControl::onButtonExportClicked() {
    m_userTree->ExportSelectedMap();
}

void ReflectionMapControl::onButtonEditClicked() {
    m_userTree->EditSelectedMap();
}

void ReflectionMapControl::onFactoryMapSelected(const QString& file) {
    // An empty name leaves the value as it is. The delete action is hidden in either case, as it
    // works on the user tree only.
    if (!file.isEmpty()) {
        m_value.fileName = file;
        m_value.factory = true;
        refreshEnabledStates();
        report();
        emit AddUndoStep();
    }
    m_deleteAction->setVisible(false);
}

void ReflectionMapControl::onUserMapSelected(const QString& file) {
    if (!file.isEmpty()) {
        m_value.fileName = file;
        m_value.factory = false;
        refreshEnabledStates();
        report();
        emit AddUndoStep();
    }
    m_deleteAction->setVisible(!file.isEmpty());
}

void ReflectionMapControl::onUserMapSelectionRemoved() {
    if (!m_userTree->currentItem())
        fallBackToDefaultMap();
}

void ReflectionMapControl::fallBackToDefaultMap() {
    const ReflectionMapValue defaults(parameterDefault(m_key).toString());
    // m_value is not written here. The default map gets into it through onFactoryMapSelected when
    // the tree signals MapSelected, and that slot leaves mode, strength and blur as they are.
    m_factoryTree->SelectSettingInTree(defaults.fileName);
    m_tabs->setCurrentIndex(0);
    m_deleteAction->setVisible(false);
}

void ReflectionMapControl::UserFolderPathChanged() {
    m_userTree->LoadMapFolder(true);
    // The chosen file may be missing from the new folder, or present where it was missing before,
    // so the notice is worked out again for the same value.
    updateMissingNotice();
}

} // namespace lustrane
