#pragma once

#include <QLineEdit>
#include <QSet>

class QComboBox;

namespace lustrane {

// The item the field put into the zoom box, or found there.
struct ZoomItemRef {
    bool existed = false;
    int index = -1;
    double zoom = 0.0;
};

// The editable text of the zoom box: a percentage with a "%" the cursor
// cannot pass, kept within 1 % to 3200 %, and the box's items kept in step
// with the zoom (its fixed levels plus at most one extra item).
class ZoomLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ZoomLineEdit(QWidget* parent = nullptr);
    ~ZoomLineEdit() override;

    static QString zoomText(double zoom);
    QString normalizedText(const QString& text) const;
    ZoomItemRef selectZoomItem(double zoom, bool makeCurrent);
    double currentZoom() const { return m_currentZoom; }

signals:
    void NewZoomLevelTypedIn(double zoom);

public slots:
    void setText(const QString& new_text);
    void paste();
    void newZoomValue(double newZoom);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QComboBox* box() const;
    void replaceCustomItem(const ZoomItemRef& found);
    double typedZoom() const;
    bool claimsShortcut(QEvent* event) const;
    bool ownsTarget(QObject* watched) const;

    double m_currentZoom = 1.0;
    QSet<quint16> m_allowedKeys;
    ZoomItemRef m_customItem;
};

} // namespace lustrane
