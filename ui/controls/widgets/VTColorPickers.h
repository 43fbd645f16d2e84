#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QWidget>

namespace lustrane {

// Which colour component the strip shows; the field shows the other two of its model.
enum DominantComponentId : int {
    HSV_H = 0,
    HSV_S = 1,
    HSV_V = 2,
    RGB_R = 3,
    RGB_G = 4,
    RGB_B = 5,
    Lab_L = 6,
    Lab_a = 7,
    Lab_b = 8,
};

struct VTColorComponentValue {
    DominantComponentId component = HSV_H;
    float value = 0.0f; // hue in degrees 0..360, every other component 0..255
};

// The square plane of the two non-dominant components for the dominant one's value, with
// a ring at the current pair. Its gradient is cached: a marker drag only moves the ring.
class VTColorPicker : public QFrame {
    Q_OBJECT
public:
    explicit VTColorPicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int gradientBuilds() const { return m_builds; }
    int dominantValue() const { return m_dominantValue; }
    float firstValue() const { return m_firstValue; }
    float secondValue() const { return m_secondValue; }
    DominantComponentId dominantComponent() const { return m_dominantComponent; }

signals:
    void newNonDominantValues(VTColorComponentValue first, VTColorComponentValue second);
    void needCurrentColor();

public slots:
    void setDominantColorComponent(DominantComponentId component);
    void setDominantValue(int value);
    void setCurrentColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(const QPoint& position);
    int scaleK() const;
    void dropCache() { m_cache = QPixmap(); }

    QPixmap m_cache;
    int m_dominantValue = 0;
    DominantComponentId m_firstComponent = HSV_H;
    float m_firstValue = 0.0f;
    DominantComponentId m_secondComponent = HSV_S;
    float m_secondValue = 0.0f;
    DominantComponentId m_dominantComponent = HSV_V;
    int m_builds = 0;
};

// The narrow vertical strip of the dominant component (0..255; for the hue 255 is 360°)
// with an arrow at its value.
class VTColorLuminancePicker : public QWidget {
    Q_OBJECT
public:
    explicit VTColorLuminancePicker(QWidget* parent = nullptr);

    int dominantValue() const { return m_dominantValue; }
    // The strip's colour of a dominant value with the stored pair; invalid outside 0..5.
    QColor stripColor(int dominant) const;

signals:
    void newColor(const QColor& color);
    void newDominantValue(int value);
    void needCurrentColor();

public slots:
    void setDominantColorComponent(DominantComponentId component);
    void setDominantValue(int value);
    void setNonDominantComponentValues(VTColorComponentValue first, VTColorComponentValue second);
    void setCurrentColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(int y);
    int valueOfRow(int y) const;
    void dropCache() { m_cache = QPixmap(); }

    int m_dominantValue = 0;
    DominantComponentId m_firstComponent = HSV_H;
    float m_firstValue = 0.0f;
    DominantComponentId m_secondComponent = HSV_S;
    float m_secondValue = 0.0f;
    QPixmap m_cache;
    DominantComponentId m_dominantComponent = HSV_V;
};

// The pair of each dominant component; false for one without a pair.
bool nonDominantPair(DominantComponentId dominant, DominantComponentId& first, DominantComponentId& second);

} // namespace lustrane

Q_DECLARE_METATYPE(lustrane::VTColorComponentValue)
Q_DECLARE_METATYPE(lustrane::DominantComponentId)
