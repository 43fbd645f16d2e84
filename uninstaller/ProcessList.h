#pragma once

#include <string>
#include <vector>

// The running processes, read from <root>/proc: a process's image name is the
// base name of its /proc/<pid>/exe. Processes we may not look at are skipped.

// Clears `names` and appends the image name of every process, in pid order.
void processImageNames(std::vector<std::string>& names);

// True when a process's image name begins with the file name of `path`,
// letter case ignored. An empty file name matches nothing.
bool isProcessRunning(const std::string& path);

// Image names of the processes that have a file of this name mapped (a host
// that loaded the plug-in), each once, in pid order.
std::vector<std::string> processesMapping(const std::string& fileName);
