#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lustrane {

// What the window reads back from its settings file. The file may be damaged or edited by
// hand, so each reader takes the stored value as it stands and answers nothing unless the
// value is whole and sane; the window then keeps its default.

// Pane sizes from a QSplitter state ("saveState"): exactly panes sizes, each within
// 0..kMaxPaneSize, not all 0. The rest of the state (handle width, orientation) is not used.
std::optional<QList<int>> splitterSizes(const QByteArray& state, int panes);
constexpr int kMaxPaneSize = 1 << 15;

// The screens' rectangles a window state was saved on (1..kMaxScreens, none empty or huge).
std::optional<QList<QRect>> screenArrangement(const QByteArray& stored);
QByteArray writeScreenArrangement(const QList<QRect>& screens);
constexpr int kMaxScreens = 16;

// The normal (not maximised) geometry in a QWidget state ("saveGeometry"), when sane.
std::optional<QRect> storedWindowGeometry(const QByteArray& state);

// An int setting within [low, high]; anything else (text, out of range) gives fallback.
int storedInt(const QVariant& value, int low, int high, int fallback);

// The index of the page titled as stored, or -1: a page is put back by its title, so an
// index saved for another effect's pages never lands on a page of this one.
int storedPageIndex(const QVariant& stored, const QStringList& titles);

} // namespace lustrane
