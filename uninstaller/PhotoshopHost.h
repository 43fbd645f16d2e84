#pragma once

#include <string>
#include <vector>

enum class InfoKey { DisplayName = 6, Version = 7 };

enum class FolderKind { PlugIns = 0, Panels = 1, Scripts = 2, Application = 6, Executable = 7 };

// Something the uninstaller can name in its messages.
class InfoByKey {
public:
    virtual ~InfoByKey() = default;
    virtual std::string info(int key) const = 0;
    virtual void setInfo(int key, const std::string& text) = 0;
};

// An image editor that can host the plug-in.
class IVantrokeHost : public InfoByKey {
public:
    virtual bool isInstalled() const = 0;
    virtual bool hasScriptsFolder() const = 0;
    virtual bool hasPanelsFolder() const = 0;
    virtual bool is64Bit() const = 0;
    virtual std::string name() const = 0;
    virtual std::string folder(FolderKind kind) const = 0;
};

// A Photoshop installation as the machine hive records it below
// SOFTWARE\Adobe\Photoshop\<version>.
class PhotoshopHost : public IVantrokeHost {
public:
    PhotoshopHost(const std::string& keyPath, bool is64Bit, bool isElements);

    std::string info(int key) const override;
    void setInfo(int, const std::string&) override {}
    bool isInstalled() const override { return m_installed; }
    bool hasScriptsFolder() const override { return !m_isElements && m_version >= 9; }
    bool hasPanelsFolder() const override { return !m_isElements && m_version >= 11; }
    bool is64Bit() const override { return m_is64Bit; }
    std::string name() const override { return m_name; }
    std::string folder(FolderKind kind) const override;

private:
    void scanInstallation(const std::string& keyPath);

    std::string m_name;
    std::string m_plugInFolder;
    std::string m_scriptsFolder;
    std::string m_panelsFolder;
    std::string m_applicationFolder;
    bool m_is64Bit;
    bool m_installed = false;
    float m_version = 0;
    bool m_isElements;
};

using HostList = std::vector<PhotoshopHost*>;

// The installed, distinct 64-bit Photoshop hosts, newest key first; the
// caller owns them.
HostList findPhotoshopHosts();
void addHostsFromVersionKeys(HostList& list, const std::string& hostKey, bool is64Bit, bool isElements);
bool isDuplicateHost(const HostList& list, const PhotoshopHost& host);

// The longest decimal number at the start of `text` after blanks; false when none.
bool readNumber(const std::string& text, double& value);
// A number as a text stream writes it by default (six significant digits).
std::string defaultNumberText(double value);
