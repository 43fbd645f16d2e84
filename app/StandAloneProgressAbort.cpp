/*
 * Shows the progress of a batch in two percentage bars and turns Cancel into a flag that the
 * render polls through isAborted(). The render side pushes fractions and file names in; nothing
 * here stops the work or closes the window. The flag is never cleared, so one dialog serves one
 * batch.
 */
#include "app/StandAloneProgressAbort.h"

#include "app/AppPaths.h"
#include "app/FileNameCodec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
int percent(double fraction) {
    // NaN is caught first because clamping would let it through and rounding it has no defined
    // result. Otherwise 0.126 gives 13, and 1.7 is held at 100.
    return std::isnan(fraction) ? 0 : static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0));
}
QString translated(const char* text) {
    return QCoreApplication::translate("QObject", text);
}
} // namespace

StandAloneProgressAbort::StandAloneProgressAbort(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_file(new QLabel(this)),
      m_fileBar(new QProgressBar(this)), m_overallBar(new QProgressBar(this)),
      m_cancel(new QPushButton(translated("Cancel"), this)) {
    setObjectName(QStringLiteral("RenderProgressDialog"));
    setWindowTitle(AppPaths::productName());
    setModal(true);
    m_file->setObjectName(QStringLiteral("FileLabel"));
    m_file->setMinimumWidth(360);
    m_fileBar->setObjectName(QStringLiteral("FileProgress"));
    m_overallBar->setObjectName(QStringLiteral("OverallProgress"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QProgressBar* bar : {m_fileBar, m_overallBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_fileBar);
    layout->addWidget(new QLabel(translated("All files:"), this));
    layout->addWidget(m_overallBar);
    layout->addLayout(buttons);
    // Escape and closing the window also reach reject() through QDialog, so they act just as this
    // button does.
    connect(m_cancel, &QPushButton::clicked, this, &StandAloneProgressAbort::reject);
}

void StandAloneProgressAbort::setProgress(double fraction) {
    m_fileBar->setValue(percent(fraction));
}

void StandAloneProgressAbort::setOverallProgress(double fraction) {
    m_overallBar->setValue(percent(fraction));
}

void StandAloneProgressAbort::setCurrentFile(const QString& name, int index, int count) {
    // The index counts from zero: index 0 of 3 reads "1 of 3".
    m_file->setText(translated("Rendering %1 (%2 of %3)")
                        .arg(fileNameForDisplay(QFileInfo(name).fileName()))
                        .arg(index + 1)
                        .arg(count));
    // The new file starts from nothing, while the overall bar keeps its value until
    // setOverallProgress() moves it.
    m_fileBar->setValue(0);
}

void StandAloneProgressAbort::reject() {
    // The dialog stays up until the render has stopped; its owner closes it.
    m_cancelled = true;
    // QDialog::reject() is deliberately not called, as it would hide the dialog; the disabled
    // button shows that the request was taken.
    m_cancel->setEnabled(false);
    m_file->setText(translated("Cancelling…"));
}

} // namespace lustrane
