#pragma once

#include <string>

// Drops trailing white space, then trailing NULs, then leading white space.
std::string trimText(const std::string& text);

// Opens the address with xdg-open as the person who started the program,
// never as root: run as root, the program first becomes the user that
// SUDO_UID or PKEXEC_UID names, for good; when it cannot, nothing opens.
// Waits for xdg-open to return; every failure is silent.
void openUrlAsShellUser(const std::string& url);
