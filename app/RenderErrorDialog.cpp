#include "app/RenderErrorDialog.h"

#include "filter/ProductNames.h"
#include "render/RenderErrorReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace lustrane {

void RenderErrorDialog::show(const QString& errors) {
    QDialog dialog(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(ProductNames::productName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* ok = new QPushButton(QCoreApplication::translate("QObject", "OK"), &dialog);
    ok->setObjectName(QStringLiteral("OKButton"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    auto* text = new QTextEdit(&dialog);
    text->setReadOnly(true);
    text->setPlainText(errors);
    text->setMinimumWidth(450);
    layout->addWidget(text);
    dialog.exec();
}

void RenderErrorDialog::install() {
    setRenderErrorReportHook(&RenderErrorDialog::show);
}

} // namespace lustrane
