#pragma once

#include <QUrl>

#include <functional>

namespace lustrane {

// Opens an address in the user's web browser through the desktop's opener
// (xdg-open), whose output goes nowhere: it prints the address it was given
// when it fails, and a signed address must appear in no log. False when the
// opener is missing or says it could not open the address.
bool openInBrowser(const QUrl& address);

// Replaces the opener (tests); an empty function puts the desktop's back.
void setBrowserOpener(std::function<bool(const QUrl&)> opener);

} // namespace lustrane
