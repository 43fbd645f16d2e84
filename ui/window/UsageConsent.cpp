#include "ui/window/HelpMenu.h"

#include "app/BaseGraphicsApplication.h"
#include "app/PreferenceKeys.h"
#include "app/UsageStatistics.h"
#include "ui/window/MachineReport.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextStream>
#include <QTimer>

namespace lustrane {

namespace {

const QLatin1String kLastMachineReportTime("LastTimeMachineSpecsSent");

// Escape and Close never end the question, also when they reach the dialog directly.
class SwallowedKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Close)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The disclaimer in the first interface language that has one; English when none has.
QString disclaimerText() {
    QStringList candidates;
    for (const QString& language : QLocale().uiLanguages())
        candidates << BaseGraphicsApplication::normalizedLanguageName(language);
    candidates << QStringLiteral("en-us");
    for (const QString& language : candidates) {
        QFile file(QStringLiteral(":/analyticsDisclaimer_") + language + QStringLiteral(".htm"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        QString text;
        while (!stream.atEnd())
            text += stream.readLine();
        return text;
    }
    return QString();
}

} // namespace

UsageConsent::UsageConsent(QWidget& window) : m_window(window) {}

UsageConsent::~UsageConsent() = default;

void UsageConsent::ask() {
    // Without the statistics in the program there is nothing to agree to.
    if (!hasUsageStatistics())
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    if (settings.contains(prefs::AnalyticsEnabled)) {
        if (settings.value(prefs::AnalyticsEnabled).toBool()) {
            QTimer::singleShot(300, this, &UsageConsent::sendMachineReport);
            usageStatistics();
        }
        return;
    }
    // A host plug-in's window never asks: the question belongs to the program's own start.
    if (!consentQuestionAllowed())
        return;

    QDialog dialog(&m_window, Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog.setObjectName(QStringLiteral("consentDialog"));
    dialog.setFixedSize(400, 300);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(&dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setText(disclaimerText());
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* accept = new QPushButton(tr("Accept"), &dialog);
    auto* decline = new QPushButton(tr("Decline"), &dialog);
    accept->setObjectName(QStringLiteral("acceptButton"));
    decline->setObjectName(QStringLiteral("declineButton"));
    row->addWidget(accept);
    row->addWidget(decline);
    layout->addLayout(row);
    // Only the two buttons answer: Escape and Close are swallowed.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Close)}) {
        auto* shortcut = new QShortcut(key, &dialog);
        connect(shortcut, &QShortcut::activated, &dialog, qOverload<>(&QDialog::update));
    }
    dialog.installEventFilter(new SwallowedKeys(&dialog));
    // A dialog ended by the program quitting is no answer, so only a button counts.
    int answer = -1;
    connect(accept, &QPushButton::clicked, &dialog, [&] {
        answer = 1;
        dialog.accept();
    });
    connect(decline, &QPushButton::clicked, &dialog, [&] {
        answer = 0;
        dialog.reject();
    });
    // The window (and this part with it) may go while the question is open.
    QPointer<QWidget> self(&m_window);
    dialog.exec();
    if (!self || answer < 0)
        return;
    QSettings answered;
    answered.beginGroup(QStringLiteral("FilterDialog"));
    if (answer == 1) {
        answered.setValue(prefs::AnalyticsEnabled, true);
    } else {
        if (UsageStatistics* statistics = usageStatistics())
            statistics->deletePendingReports();
        answered.setValue(prefs::AnalyticsEnabled, false);
    }
}

void UsageConsent::sendMachineReport() {
    UsageStatistics* statistics = usageStatistics();
    if (!statistics)
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    const QDateTime last = settings.value(kLastMachineReportTime).toDateTime();
    if (settings.contains(kLastMachineReportTime) && last.isValid() &&
        !(last.addMonths(6) < QDateTime::currentDateTime()))
        return;
    statistics->writeSessionReport();
    settings.setValue(kLastMachineReportTime, QDateTime::currentDateTime());
    for (const MachineFact& fact : machineFacts())
        statistics->addEntry(QStringLiteral("PCSpecs"), fact.key, fact.value);
    statistics->writeSessionReport();
}

} // namespace lustrane
