/*
 * Builds the frameless about box and closes it on a click. Pictures and the fallback credits come
 * from a compiled-in resource, which has to be initialised before the first ":/" path is opened,
 * so both the constructor and creditsText see to that. Clicks on a label reach the box through the
 * label's signal, clicks on the bare background through the box's own mouse handlers, and both end
 * in accept.
 */
#include "ui/prefs/AboutBox.h"

#include "app/BaseGraphicsApplication.h"
#include "app/ProductVersion.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initAboutBoxResources() {
    Q_INIT_RESOURCE(AboutBox);
}

namespace lustrane {

namespace {

// The static local makes the initialisation run once, however often this is called.
void ensureAboutBoxResources() {
    static const bool done = (initAboutBoxResources(), true);
    (void)done;
}

// Leaves text untouched when the file cannot be opened, which lets the caller try another path. A
// file that opens but is empty counts as read.
bool readLatin1(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Credits are short; a runaway file is cut rather than read whole.
    QByteArray bytes = file.read(1 << 20);
    // The text ends at the first zero byte, as a C string would.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    text = QString::fromLatin1(bytes);
    return true;
}

AboutBoxLabel* pictureLabel(const QString& resource) {
    auto* label = new AboutBoxLabel;
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setPixmap(QPixmap(resource));
    return label;
}

} // namespace

// The base handler is not called, so the event stays accepted and does not travel on to the box
// behind the label.
void AboutBoxLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void AboutBoxLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        emit clicked();
    }
}

void AboutBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void AboutBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        accept();
    }
}

QString AboutBox::creditsText() {
    ensureAboutBoxResources();
    QString text;
    // The file on disk wins even when it is empty; the built-in text is read only when that file
    // does not open.
    if (!readLatin1(QStringLiteral("AppData:AboutBox/Credits.txt"), text))
        readLatin1(QStringLiteral(":/credits.txt"), text);
    return text;
}

QString AboutBox::versionLine() {
    return tr("Product Version: <b>") + productVersionString() + tr(" x64") + tr(" Release") +
           QStringLiteral("</b>");
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    ensureAboutBoxResources();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QLabel { padding: 0 0 0 0; }"));
    setObjectName(QStringLiteral("AboutBox"));
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    AboutBoxLabel* productLogo = pictureLabel(QStringLiteral(":/product_logo.png"));
    column->addWidget(productLogo, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* version = new AboutBoxLabel(versionLine());
    column->addWidget(version);
    auto* qt = new AboutBoxLabel(tr("Qt Version: <b>%1</b>").arg(QStringLiteral(QT_VERSION_STR)));
    column->addWidget(qt);
    auto* credits = new AboutBoxLabel(creditsText());
    column->addWidget(credits, 0, Qt::AlignHCenter);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(2);
    AboutBoxLabel* companyLogo = pictureLabel(QStringLiteral(":/company_logo.png"));
    auto* notice = new AboutBoxLabel(BaseGraphicsApplication::copyrightText());
    notice->setWordWrap(true);
    notice->setMargin(20);
    bottom->addWidget(companyLogo, 0, Qt::AlignBottom);
    bottom->addWidget(notice, 0, Qt::AlignBottom);
    column->addLayout(bottom);
    // The box has no frame to close it by: a button says how, beside the click anywhere.
    auto* close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("aboutCloseButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
    // The box takes its size from its contents, so longer credits make it larger and the user
    // cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // This must follow the addWidget and addLayout calls: they make the labels children of the
    // box, and findChildren would miss a label added later.
    for (AboutBoxLabel* label : findChildren<AboutBoxLabel*>())
        connect(label, &AboutBoxLabel::clicked, this, &QDialog::accept);
}

} // namespace lustrane
