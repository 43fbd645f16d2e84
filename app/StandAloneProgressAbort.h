#pragma once

#include "render/delegates/ProgressAbortDelegate.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lustrane {

// The progress dialog of a batch render: the file being rendered, its
// progress, the progress over the batch, and Cancel. Cancel (or closing the
// dialog) only raises the flag; the render stops at its next check.
class StandAloneProgressAbort : public QDialog, public ProgressAbortDelegate {
    Q_OBJECT
public:
    explicit StandAloneProgressAbort(QWidget* parent = nullptr);

    bool isAborted() override { return m_cancelled; }
    void setProgress(double fraction) override;
    void setOverallProgress(double fraction) override;

    void setCurrentFile(const QString& name, int index, int count);

    QProgressBar* fileBar() const { return m_fileBar; }
    QProgressBar* overallBar() const { return m_overallBar; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* fileLabel() const { return m_file; }

public slots:
    void reject() override;

private:
    QLabel* m_file;
    QProgressBar* m_fileBar;
    QProgressBar* m_overallBar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
};

} // namespace lustrane
