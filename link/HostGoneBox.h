#pragma once

#include <QString>

#include <functional>

class QMessageBox;

namespace lustrane::link {

// How long the box waits for an answer before it goes by itself.
constexpr int kHostGoneBoxMs = 2500;

// Says that the host has gone, in a box over the active window. The host was the one to
// answer for the window, so nobody may answer the box: it closes by itself after
// closeAfterMs. closed runs once, when the box goes, however it goes.
QMessageBox* showHostGoneBox(const QString& text, int closeAfterMs, std::function<void()> closed);

} // namespace lustrane::link
