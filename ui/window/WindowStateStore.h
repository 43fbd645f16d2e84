#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QSettings;

namespace lustrane {

class FilterWindow;

// What the window keeps between sessions: its place and layout on every close, the setting
// accepted with OK, and the choice of the setting it opens with.
class WindowStateStore : public QObject {
    Q_OBJECT
public:
    explicit WindowStateStore(FilterWindow& window);
    ~WindowStateStore() override;

    // Where a window opens when no state of its own is restored: as large as fits the
    // screen's free area up to a comfortable size, centred, never below minimum.
    static QRect defaultGeometry(const QRect& available, const QSize& minimum);

    // Layout, splitters, page and split mode on every close; with full (OK) also the
    // last-used setting and its "Recently Used" entry.
    void save(bool full);
    // Once, after the window is built: the starting setting, then what save() kept.
    void restore();
    // Ctrl+L: the setting last accepted with OK, else the neutral one.
    void loadLastSetting();
    // The restored size once more, now that the window is shown and its true minimum holds.
    void applyRestoredSize();

private:
    // No setting came with the images (neither from the host nor from "-s:").
    bool usesLastSetting() const;
    // The setting the window opens with: the one the filter service holds (the "-s:"
    // setting), else the last-used one. It becomes the first undo step.
    void loadStartSetting();
    void saveGeometry(QSettings& settings);
    void restoreGeometry(QSettings& settings);
    void restoreLayout(QSettings& settings);

    FilterWindow& m_window;
    // The size put back from the last session, applied again once the window is shown.
    QSize m_restoredSize;
};

} // namespace lustrane
