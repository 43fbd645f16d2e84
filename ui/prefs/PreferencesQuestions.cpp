/*
 * Shows the message boxes, folder chooser and report window of the preferences as modal Qt
 * dialogs, and turns the button pressed into an enum value. Boxes with custom buttons run through
 * one helper that answers an index, which its callers map to their own meaning, so the order of a
 * button list and its mapping must change together. Callers get their object from an accessor that
 * prefers an installed replacement over the built-in dialogs.
 */
#include "ui/prefs/PreferencesQuestions.h"

#include "filter/ProductNames.h"
#include "ui/common/StyleHelpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace lustrane {

namespace {

// Serves whenever g_questions is null, so the accessor has an object to return even if nothing was
// installed.
PreferencesQuestions g_dialogs;
PreferencesQuestions* g_questions = nullptr;

QString tr(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// Runs a box whose buttons are added in order; answers the index of the one pressed,
// or escapeIndex for Escape and the close button.
int runBox(QMessageBox::Icon icon, const QString& text,
           const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons, int escapeIndex) {
    QMessageBox box(icon, ProductNames::messageBoxTitle(), text);
    // Qt lays out the buttons by role and platform, not in the order they were added. This list
    // keeps that order, and the answered index counts in it.
    QList<QPushButton*> added;
    for (const auto& b : buttons) {
        QPushButton* button = box.addButton(b.first, b.second);
        button->setStyleSheet(fontSizeStyleSheet(QStringLiteral("QPushButton"), 14));
        added << button;
    }
    box.setEscapeButton(added.value(escapeIndex));
    box.exec();
    // If no button was recorded as clicked, the cast gives null, indexOf gives -1, and the escape
    // index is answered instead.
    const int index = added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return index < 0 ? escapeIndex : index;
}

} // namespace

FolderCopyAnswer PreferencesQuestions::askCopyToNewFolder(QWidget*) {
    const int answer =
        runBox(QMessageBox::Question,
               tr("PreferencesDialog", "User folder location changed. Copy contents to new location?"),
               {{tr("PreferencesDialog", "Cancel"), QMessageBox::RejectRole},
                {tr("PreferencesDialog", "No Copy"), QMessageBox::DestructiveRole},
                {tr("PreferencesDialog", "Copy"), QMessageBox::AcceptRole}},
               0);
    // The indexes follow the list above: 0 Cancel, 1 No Copy, 2 Copy. Escape gives 0, so closing
    // the box cancels the change and does not accept it.
    return answer == 2   ? FolderCopyAnswer::Copy
           : answer == 1 ? FolderCopyAnswer::NoCopy
                         : FolderCopyAnswer::Cancel;
}

ReplaceAnswer PreferencesQuestions::askReplace(const QString& fileName) {
    const int answer =
        runBox(QMessageBox::Warning,
               tr("QObject", "A file named \"%1\" already exists. Do you want to replace it?").arg(fileName),
               {{tr("QObject", "Stop"), QMessageBox::RejectRole},
                {tr("QObject", "Skip"), QMessageBox::DestructiveRole},
                {tr("QObject", "Replace"), QMessageBox::YesRole},
                {tr("QObject", "Replace All"), QMessageBox::AcceptRole}},
               0);
    // Same order as the buttons above, so index 3 is Replace All. The escape index is 0, which
    // keeps the answer within 0 to 3 and the lookup inside the table.
    static const ReplaceAnswer answers[] = {ReplaceAnswer::Stop, ReplaceAnswer::Skip, ReplaceAnswer::Replace,
                                            ReplaceAnswer::ReplaceAll};
    return answers[answer];
}

// With a single button the index tells nothing, so it is dropped.
void PreferencesQuestions::warn(const QString& text) {
    runBox(QMessageBox::Warning, text, {{tr("QObject", "Close"), QMessageBox::AcceptRole}}, 0);
}

void PreferencesQuestions::notice(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, ProductNames::messageBoxTitle(), text, QMessageBox::Ok);
}

QString PreferencesQuestions::chooseFolder(QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, tr("PreferencesDialog", "Browse For User Folder"), start,
                                             QFileDialog::ShowDirsOnly);
}

// The dialog lives on the stack and owns its widgets, so all of them go when exec returns. OK is
// added to the layout first and therefore stands above the text.
void PreferencesQuestions::showReport(QWidget* parent, const QString& html) {
    QDialog report(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    report.setWindowTitle(ProductNames::messageBoxTitle());
    auto* layout = new QVBoxLayout(&report);
    auto* ok = new QPushButton(tr("PreferencesDialog", "OK"), &report);
    ok->setObjectName(QStringLiteral("OKButton"));
    QObject::connect(ok, &QPushButton::clicked, &report, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    auto* text = new QTextEdit(&report);
    text->setReadOnly(true);
    text->setMinimumWidth(450);
    text->setHtml(html);
    layout->addWidget(text);
    report.exec();
}

bool PreferencesQuestions::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// The choice is made at each call, so a replacement takes effect from the next call; a reference
// fetched earlier keeps pointing to the former object.
PreferencesQuestions& preferencesQuestions() {
    return g_questions ? *g_questions : g_dialogs;
}

// Only the pointer is kept, so the object must stay alive until another one or null is installed.
void setPreferencesQuestions(PreferencesQuestions* questions) {
    g_questions = questions;
}

} // namespace lustrane
