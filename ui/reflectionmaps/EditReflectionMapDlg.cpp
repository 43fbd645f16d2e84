/*
 * Lets the user edit a map's category, name and description, and supplies the standard dialogs
 * behind ReflectionMapQuestions. The edit dialog works on its own copy of the record and fills it
 * from the fields on OK; editMap copies it back to the caller only then. reflectionMapQuestions
 * returns the object in use, which is the built-in one unless setReflectionMapQuestions has
 * installed a replacement.
 */
#include "ui/reflectionmaps/EditReflectionMapDlg.h"

#include "filter/ProductNames.h"
#include "ui/reflectionmaps/ReflectionMapQuestions.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lustrane {

EditReflectionMapDlg::EditReflectionMapDlg(QWidget* parent, const ReflectionMapInfo& record)
    : QDialog(parent), info(record) {
    setMinimumSize(350, 120);
    setWindowFlags((windowFlags() | Qt::Dialog) & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Enter Reflection Map Details"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_category = new QLineEdit(info.category, this);
    m_name = new QLineEdit(info.name, this);
    m_description = new QLineEdit(info.description, this);
    grid->addWidget(new QLabel(tr("Category"), this), 1, 0);
    grid->addWidget(m_category, 1, 1);
    grid->addWidget(new QLabel(tr("Name"), this), 2, 0);
    grid->addWidget(m_name, 2, 1);
    grid->addWidget(new QLabel(tr("Description"), this), 3, 0);
    grid->addWidget(m_description, 3, 1);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &EditReflectionMapDlg::onOKClicked);
    connect(cancel, &QPushButton::clicked, this, &EditReflectionMapDlg::onCancelClicked);
}

void EditReflectionMapDlg::onOKClicked() {
    info.category = m_category->text();
    info.name = m_name->text();
    info.description = m_description->text();
    // The dialog sets this only on OK; members without a field here keep the values they came
    // with.
    info.valid = true;
    accept();
}

void EditReflectionMapDlg::onCancelClicked() {
    reject();
}

// The dialogs behind the questions.

namespace {
ReflectionMapQuestions g_dialogs;
// Not owned: whoever installs a replacement keeps it alive until it is taken out again.
ReflectionMapQuestions* g_questions = nullptr;

QString treeText(const char* text) {
    // The context is spelled out so that these texts are looked up among the tree widget's
    // translations.
    return QCoreApplication::translate("ReflectionMapTreeWidget", text);
}
} // namespace

QString ReflectionMapQuestions::chooseImportFile(QWidget* parent, const QString& startFolder) {
    // A cancelled file dialog gives an empty string, which the caller has to tell from a path.
    return QFileDialog::getOpenFileName(parent, QString(), startFolder,
                                        treeText("JPEG Images (*.jpg *.jpeg *.jpe)"));
}

QString ReflectionMapQuestions::chooseExportFolder(QWidget* parent, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
}

bool ReflectionMapQuestions::editMap(QWidget* parent, ReflectionMapInfo& record) {
    EditReflectionMapDlg dialog(parent, record);
    // Cancel, Escape and closing the window all end here, and record stays as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    record = dialog.info;
    return true;
}

bool ReflectionMapQuestions::confirm(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::NoIcon, ProductNames::messageBoxTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No, the only button with a declining role, so it takes
    // the Yes button, also reached by Enter as the default, to give true.
    return box.exec() == QMessageBox::Yes;
}

void ReflectionMapQuestions::notice(QWidget* parent, Notice kind, const QString& text) {
    const QString title = ProductNames::messageBoxTitle();
    switch (kind) {
    case Notice::Information:
        QMessageBox::information(parent, title, text);
        break;
    case Notice::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case Notice::Critical:
        QMessageBox::critical(parent, title, text);
        break;
    }
}

ReflectionMapQuestions& reflectionMapQuestions() {
    return g_questions ? *g_questions : g_dialogs;
}

void setReflectionMapQuestions(ReflectionMapQuestions* questions) {
    // Null brings the built-in dialogs back.
    g_questions = questions;
}

} // namespace lustrane
