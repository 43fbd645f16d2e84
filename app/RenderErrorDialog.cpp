/*
 * Puts the error text of a render run into a modal dialog that lives on the stack, and registers
 * that function as the hook for render errors. install() has to run before a render whose errors
 * are to appear here.
 */
#include "app/RenderErrorDialog.h"

#include "filter/ProductNames.h"
#include "render/delegates/RenderErrorReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace lustrane {

void RenderErrorDialog::show(const QString& errors) {
    // Without an active window the parent is null and the dialog stands on its own.
    QDialog dialog(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(ProductNames::messageBoxTitle());
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QTextEdit(&dialog);
    text->setReadOnly(true);
    // Set as plain text, so that angle brackets in a message are shown and not read as markup.
    text->setPlainText(errors);
    text->setMinimumWidth(450);
    layout->addWidget(text);
    // The button under the text, where every other dialog has its buttons.
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* ok = buttons->addButton(QCoreApplication::translate("QObject", "OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

void RenderErrorDialog::install() {
    setRenderErrorReportHook(&RenderErrorDialog::show);
}

} // namespace lustrane
