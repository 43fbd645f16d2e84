/*
 * Gives the uninstaller tests a temporary folder that stands in for "/", with the global uninstall
 * environment pointed at it. Tests name files by recorded paths such as /usr/local/bin/x; real
 * turns them into paths below the root, while hives are loaded and saved by the recorded path.
 * SetUp stores the old environment and TearDown puts it back, so the two must run in pairs, also
 * when a test repeats them for several cases.
 */
#pragma once

#include "uninstaller/RegistryHive.h"
#include "uninstaller/UninstallEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Files of an installation under /usr/local that the tests place and expect.
inline const std::string kShare = "/usr/local/share/Vantroke/Lustrane 7";
inline const std::string kPreset = kShare + "/Lustrane/Gold.f1s";
inline const std::string kProgram = "/usr/local/bin/lustrane7";
inline const std::string kUninstaller = "/usr/local/bin/lustrane7-uninstall";
inline const std::string kLog = "/usr/local/Quorvel Software/Lustrane 7 Uninstaller.log";

// A temporary uninstall root with the layout of an installation under
// /usr/local, a user "tester" and the environment pointed at it.
class UninstallRootTest : public ::testing::Test {
public:
    static constexpr const char* kPrefix = "/usr/local";
    static constexpr const char* kHome = "/home/tester";

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lustrane-uninstall-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a buffer that can be
        // changed.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_saved = uninstallEnvironment();
        UninstallEnvironment& environment = uninstallEnvironment();
        environment.root = m_root.string();
        // A recorded path, not a real one: the hive code adds the root itself.
        environment.machineHive = machineHiveForPrefix(kPrefix);
        environment.userHive = userHiveForConfigFolder(std::string(kHome) + "/.config");
        environment.userDataHome = std::string(kHome) + "/.local/share";
        // The code under test sees itself as root, whoever runs the tests.
        environment.effectiveUid = 0;
        environment.effectiveGid = 0;
        environment.groups.clear();
        // These point into the fixture, so TearDown must restore the old environment before the
        // streams are destroyed.
        environment.input = &m_input;
        environment.output = &m_output;
    }

    void TearDown() override {
        uninstallEnvironment() = m_saved;
        // The error code keeps the walk from throwing. Each folder is opened before increment
        // steps into it, and links are skipped, because fs::permissions would follow them out of
        // the root.
        std::error_code ignored;
        // Folders made read-only by a test must open again to be removed.
        for (auto it = fs::recursive_directory_iterator(m_root, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    // The real path of a recorded one.
    fs::path real(const std::string& recorded) const { return m_root / recorded.substr(1); }

    // Binary mode keeps "\r\n" and "\n" as given, and an existing file is overwritten.
    void writeFile(const std::string& recorded, const std::string& content = "x") const {
        fs::create_directories(real(recorded).parent_path());
        std::ofstream(real(recorded), std::ios::binary) << content;
    }

    // Looks at the link itself, so a link with a missing target still exists.
    bool exists(const std::string& recorded) const { return fs::exists(fs::symlink_status(real(recorded))); }

    RegistryHive hive(const std::string& recorded) const {
        RegistryHive h;
        // The result is not checked, as before the first save there is no file to load.
        RegistryHive::load(recorded, h);
        return h;
    }
    RegistryHive machineHive() const { return hive(uninstallEnvironment().machineHive); }
    RegistryHive userHive() const { return hive(uninstallEnvironment().userHive); }

    void saveHive(const RegistryHive& h, const std::string& recorded) const {
        fs::create_directories(real(recorded).parent_path());
        ASSERT_TRUE(h.save(recorded));
    }
    void saveMachineHive(const RegistryHive& h) const { saveHive(h, uninstallEnvironment().machineHive); }
    void saveUserHive(const RegistryHive& h) const { saveHive(h, uninstallEnvironment().userHive); }

    // The machine hive with the prefix recorded, as the install step leaves it.
    void recordPrefix(const std::string& prefix = kPrefix) const {
        // Loads first, so keys saved earlier are kept.
        RegistryHive h = machineHive();
        h.setValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   RegistryHive::text("ProgramFilesDir", prefix));
        saveMachineHive(h);
    }

    // A fake process below <root>/proc.
    void addProcess(int pid, const std::string& executable, const std::string& maps = "") const {
        const fs::path folder = m_root / "proc" / std::to_string(pid);
        fs::create_directories(folder);
        // Like the exe entry of a real /proc folder this is a link, and its target need not exist.
        // A pid can be added again only after removeProcess, as creating an existing link throws.
        fs::create_symlink(executable, folder / "exe");
        std::ofstream(folder / "maps") << maps;
    }
    void removeProcess(int pid) const { fs::remove_all(m_root / "proc" / std::to_string(pid)); }

    fs::path m_root;
    std::istringstream m_input;
    std::ostringstream m_output;

private:
    UninstallEnvironment m_saved;
};
