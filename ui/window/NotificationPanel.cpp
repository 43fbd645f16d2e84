/*
 * Shows one notice at a time beside its buttons, and remembers which kinds of notice the user no
 * longer wants. SetNotification fills the strip without showing it; ShowNotification then decides
 * from the stored choice whether it appears, so the two are called in that order. The companion
 * widget, which may be null, is shown and hidden together with the strip. Links in the text and
 * the "Learn More" address both pass isOpenableAddress before they reach the desktop.
 */
#include "ui/window/NotificationPanel.h"

#include "ui/window/WindowIcons.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace lustrane {

namespace {

// The notice's text wraps into the room the preview leaves it, in four lines at least. Its
// height never follows the width: a wrapping label asks for a column of single words at the
// narrowest, and a notice would make the whole window taller.
class NoticeText : public QLabel {
public:
    using QLabel::QLabel;
    // With true, the layout would ask the label for a height to suit each width.
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

NotificationPanel::NotificationPanel(QWidget* companion) : m_companion(companion) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_error = drawnPicture(QStringLiteral("error"), 32);
    m_warning = drawnPicture(QStringLiteral("warning"), 32);
    m_tip = drawnPicture(QStringLiteral("tip"), 32);
    // The widgets below are made without a parent; this layout, installed on the panel, gives them
    // to it, and the panel then deletes them.
    auto* row = new QHBoxLayout(this);
    m_icon = new QLabel;
    m_icon->setPixmap(QPixmap::fromImage(m_tip));
    row->addWidget(m_icon, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addSpacing(10);
    m_message = new NoticeText(tr("Unknown Filter Error."));
    m_message->setStyleSheet(QStringLiteral("QLabel { font-size:9pt; font-weight:bold;}"));
    // With external links on, QLabel would open them itself and not emit linkActivated, so the
    // address check below would be bypassed.
    m_message->setOpenExternalLinks(false);
    m_message->setWordWrap(true);
    // Nor does a long notice widen the window.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The ignored size policy discards the label's own size hint, so this minimum is what reserves
    // the four lines.
    m_message->setMinimumHeight(4 * QFontMetrics(m_font).lineSpacing());
    connect(m_message, &QLabel::linkActivated, this, [](const QString& link) {
        if (isOpenableAddress(link))
            QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
    });
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* column = new QVBoxLayout;
    m_learnMore = new QPushButton(tr("Learn More"));
    m_learnMore->setObjectName(QStringLiteral("notifyButton"));
    m_learnMore->setToolTip(tr("View more information"));
    connect(m_learnMore, &QPushButton::clicked, this, &NotificationPanel::LoadNotificationInfo);
    column->addWidget(m_learnMore, 0, Qt::AlignCenter);
    m_dismiss = new QPushButton(tr("Dismiss"));
    m_dismiss->setObjectName(QStringLiteral("notifyButton"));
    m_dismiss->setToolTip(tr("Dismiss this message"));
    connect(m_dismiss, &QPushButton::clicked, this, &NotificationPanel::OnDismissClicked);
    column->addWidget(m_dismiss, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_dontShow = new QCheckBox(tr("Don't show again"));
    m_dontShow->setObjectName(QStringLiteral("notifyDismissCheck"));
    m_dontShow->setStyleSheet(QStringLiteral("* { font-size:7.5pt; }"));
    column->addWidget(m_dontShow, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addLayout(column);
    hide();
    if (m_companion)
        m_companion->hide();
}

// The settings key is per kind, not per message: dismissing one tip for good silences later tips
// too. Types other than warning and critical share the tip's key.
QString NotificationPanel::dismissalKey(int type) {
    switch (type) {
    case NotifyWarning:
        return QStringLiteral("NotificationDismiss/NotificationWarning");
    case NotifyCritical:
        return QStringLiteral("NotificationDismiss/NotificationCritical");
    default:
        return QStringLiteral("NotificationDismiss/NotificationTip");
    }
}

bool NotificationPanel::isOpenableAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString NotificationPanel::message() const {
    return m_message->text();
}

void NotificationPanel::SetNotification(int type, const QString& message, int infoType,
                                        const QString& infoUrl) {
    m_type = type;
    m_infoUrl = infoUrl;
    const QImage& picture = type == NotifyCritical ? m_error : type == NotifyWarning ? m_warning : m_tip;
    m_icon->setPixmap(QPixmap::fromImage(picture));
    m_message->setText(message);
    // A short message gets no more than its one-line width plus 20 pixels; a longer one wraps in
    // the room there is.
    m_message->setMaximumWidth(QFontMetrics(m_font).horizontalAdvance(message) + 20);
    // A tick left from the previous notice must not carry over to this one.
    m_dontShow->setChecked(false);
    // A critical notice can be neither dismissed nor silenced, so both controls go.
    m_dontShow->setVisible(type != NotifyCritical);
    m_dismiss->setVisible(type != NotifyCritical);
    m_learnMore->setVisible(infoType != NotifyInfoNone);
}

void NotificationPanel::ShowNotification() {
    // Critical notices skip the stored choice. For the others a strip still visible from an
    // earlier notice is hidden too.
    if (m_type != NotifyCritical && QSettings().value(dismissalKey(m_type), false).toBool()) {
        hide();
        if (m_companion)
            m_companion->hide();
        return;
    }
    if (m_companion)
        m_companion->show();
    show();
}

void NotificationPanel::HideNotification() {
    hide();
    if (m_companion)
        m_companion->hide();
}

void NotificationPanel::LoadNotificationInfo() {
    if (isOpenableAddress(m_infoUrl))
        QDesktopServices::openUrl(QUrl(m_infoUrl, QUrl::StrictMode));
}

void NotificationPanel::OnDismissClicked() {
    // Written in both cases: dismissing with the box clear stores false, and the kind shows again
    // next time.
    QSettings().setValue(dismissalKey(m_type), m_dontShow->isChecked());
    HideNotification();
}

} // namespace lustrane
