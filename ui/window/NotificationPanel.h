#pragma once

#include "filter/EffectNotice.h"

#include <QFont>
#include <QImage>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace lustrane {

// The notice strip above the preview: a tip, warning or critical message,
// "Learn More", "Dismiss" and "Don't show again" (kept per kind).
class NotificationPanel : public QWidget {
    Q_OBJECT
public:
    explicit NotificationPanel(QWidget* companion);

    void SetNotification(int type, const QString& message, int infoType, const QString& infoUrl);
    QString message() const;
    int type() const { return m_type; }
    QPushButton* learnMoreButton() const { return m_learnMore; }
    QPushButton* dismissButton() const { return m_dismiss; }
    QCheckBox* dontShowAgain() const { return m_dontShow; }
    // Only http and https addresses open; anything else is refused.
    static bool isOpenableAddress(const QString& address);

public slots:
    void ShowNotification();
    void HideNotification();
    void LoadNotificationInfo();
    void OnDismissClicked();

private:
    static QString dismissalKey(int type);

    QImage m_error, m_warning, m_tip;
    QPushButton* m_dismiss = nullptr;
    QLabel* m_icon = nullptr;
    QFont m_font;
    QLabel* m_message = nullptr;
    QPushButton* m_learnMore = nullptr;
    QCheckBox* m_dontShow = nullptr;
    QString m_infoUrl;
    int m_type = NotifyTip;
    QWidget* m_companion;
};

} // namespace lustrane
