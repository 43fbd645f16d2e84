/*
 * Asks the user about presets through modal dialogs: name and category, name clashes, properties,
 * and the places to export to or import from. Methods that edit the caller's values write them
 * back only when the dialog is accepted, so an answer of false leaves them as they were. Callers
 * get the object from an accessor that prefers an installed replacement over these dialogs.
 */
#include "ui/presets/PresetQuestions.h"

#include "filter/ProductNames.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace lustrane {

namespace {

PresetQuestions g_dialogs;
PresetQuestions* g_questions = nullptr;

QString tr(const char* text) {
    return QCoreApplication::translate("PresetQuestions", text);
}

} // namespace

// name and category are both the starting text and the result. The renaming flag changes nothing
// but the title.
bool PresetQuestions::askNameAndCategory(QWidget* parent, QString& name, QString& category) {
    QDialog dialog(parent);
    dialog.setWindowTitle(m_renaming ? tr("Rename Preset") : tr("Save Preset"));
    auto* form = new QFormLayout(&dialog);
    auto* nameEdit = new QLineEdit(name, &dialog);
    auto* categoryEdit = new QLineEdit(category, &dialog);
    form->addRow(tr("Name:"), nameEdit);
    form->addRow(tr("Category:"), categoryEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // A name of spaces alone counts as no answer, the same as Cancel. The category may be left
    // blank.
    if (dialog.exec() != QDialog::Accepted || nameEdit->text().trimmed().isEmpty())
        return false;
    name = nameEdit->text().trimmed();
    category = categoryEdit->text().trimmed();
    return true;
}

bool PresetQuestions::askNewName(QWidget* parent, QString& name, QString& category) {
    // The flag is set only around this call, which blocks until the dialog closes. Were it left
    // set, a later save would be titled "Rename Preset".
    m_renaming = true;
    const bool answered = askNameAndCategory(parent, name, category);
    m_renaming = false;
    return answered;
}

bool PresetQuestions::confirm(QWidget* parent, const QString& question) {
    // Without a button list, Qt offers Yes and No; Escape counts as No and so gives false.
    return QMessageBox::question(parent, ProductNames::messageBoxTitle(), question) == QMessageBox::Yes;
}

ClashAnswer PresetQuestions::askClash(QWidget* parent, const QString& existingPreset) {
    QMessageBox box(QMessageBox::Question, ProductNames::messageBoxTitle(),
                    tr("\"%1\" is already there.").arg(existingPreset), QMessageBox::NoButton, parent);
    // Replace and Keep Both share a role, so the role could not tell them apart; the pointers are
    // kept to compare with the clicked button.
    QPushButton* replace = box.addButton(tr("Replace"), QMessageBox::AcceptRole);
    QPushButton* both = box.addButton(tr("Keep Both"), QMessageBox::AcceptRole);
    box.addButton(tr("Skip"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == replace)
        return ClashAnswer::Replace;
    if (box.clickedButton() == both)
        return ClashAnswer::KeepBoth;
    // Also reached by Escape or closing the box, since Skip is the only button with the reject
    // role. Neither overwrites or adds a preset.
    return ClashAnswer::Skip;
}

// With readOnly the dialog only displays the properties and the answer is false however it is
// closed, so true means that properties holds edited values.
bool PresetQuestions::editProperties(QWidget* parent, PresetProperties& properties, bool readOnly) {
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Preset Properties"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(properties.name, &dialog);
    auto* category = new QLineEdit(properties.category, &dialog);
    auto* description = new QPlainTextEdit(properties.description, &dialog);
    for (QLineEdit* edit : {name, category})
        edit->setReadOnly(readOnly);
    description->setReadOnly(readOnly);
    form->addRow(tr("Name:"), name);
    form->addRow(tr("Category:"), category);
    form->addRow(tr("Description:"), description);
    // Close has the reject role, so it arrives through the rejected signal; that connection serves
    // both button sets.
    auto* buttons = new QDialogButtonBox(
        readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted || readOnly)
        return false;
    // Name and category lose their outer spaces, while the description keeps its spacing and line
    // breaks as typed.
    properties = {name->text().trimmed(), category->text().trimmed(), description->toPlainText()};
    return true;
}

// Cancelling gives an empty string, which the caller has to check before using it as a path.
QString PresetQuestions::chooseExportFolder(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, tr("Export Presets To"));
}

// Several files can be picked at once; cancelling gives an empty list.
QStringList PresetQuestions::chooseImportFiles(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, tr("Import Presets"), QString(), tr("Presets (*.f1s)"));
}

void PresetQuestions::notice(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, ProductNames::messageBoxTitle(), text);
}

// Looks up the replacement at each call, so callers should not hold on to the reference across a
// change of it.
PresetQuestions& presetQuestions() {
    return g_questions ? *g_questions : g_dialogs;
}

// Does not take ownership: the object must outlive its use here, and null brings the built-in
// dialogs back.
void setPresetQuestions(PresetQuestions* questions) {
    g_questions = questions;
}

} // namespace lustrane
