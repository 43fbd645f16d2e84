#pragma once

#include <QDialog>
#include <QLabel>

namespace lustrane {

// A label that reports a left click (press and release on it).
class AboutBoxLabel : public QLabel {
    Q_OBJECT
public:
    AboutBoxLabel() = default;
    explicit AboutBoxLabel(const QString& text) : QLabel(text) {}

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// The frameless about box: product logo, version, Qt version, credits, company logo and
// the legal notice. A left click anywhere closes it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The credits: "AppData:AboutBox/Credits.txt" when it opens, else the built-in text.
    static QString creditsText();
    // "Product Version: <b>7.0.0.0 12 x64 Release</b>".
    static QString versionLine();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace lustrane
