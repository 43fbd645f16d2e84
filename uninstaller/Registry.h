#pragma once

#include <string>
#include <vector>

// Registry access over the INI hives. There is one view: the three reach the
// same file, so the 64-bit machine keys of the product are always the ones read.
enum class RegistryView { Default, View32, View64 };

enum class RegistryRoot {
    LocalMachine, // the machine hive beside the installation
    CurrentUser,  // the invoking user's hive
    ClassesRoot,  // Software\Classes of the user's hive over the machine's
};

// The install prefix the installation recorded ("ProgramFilesDir" of
// SOFTWARE\Microsoft\Windows\CurrentVersion); empty when it is missing or not
// a plain absolute path, and then nothing may be removed.
std::string programFiles64();

void deleteRegistryTree(RegistryRoot root, const std::string& key, const std::string& subkey,
                        RegistryView view);
void deleteMachineTree(const std::string& key, const std::string& subkey);
void deleteUserTree(const std::string& key, const std::string& subkey);
void deleteMachineValue(const std::string& key, const std::string& valueName);

std::vector<std::string> listSubkeys(RegistryRoot root, const std::string& key, RegistryView view);
std::vector<std::string> listMachineSubkeys32(const std::string& key);
std::vector<std::string> listMachineSubkeys64(const std::string& key);
// Names of the values that are not REG_NONE, in file order.
std::vector<std::string> listValueNames(RegistryRoot root, const std::string& key);
std::vector<std::string> listUserValueNames(const std::string& key);

// A value as text: REG_SZ without its terminator, REG_MULTI_SZ with its inner
// NULs, REG_DWORD in decimal; every other type, and a missing value, is empty.
std::string readRegistryText(RegistryRoot root, const std::string& key, const std::string& valueName);
std::string readMachineText64(const std::string& key, const std::string& valueName);
std::string readClassesText(const std::string& key, const std::string& valueName);
std::string readUserText(const std::string& key, const std::string& valueName);
std::string readMachineText(const std::string& key, const std::string& valueName, RegistryView view);
