#pragma once

#include "uninstaller/PhotoshopHost.h"

#include <memory>
#include <string>
#include <vector>

// A running standalone program of the maker, found by its image name.
class RunningStandalone : public InfoByKey {
public:
    explicit RunningStandalone(const std::string& productName) : m_productName(productName) {}
    std::string info(int key) const override;
    void setInfo(int, const std::string&) override {}

private:
    std::string m_productName;
};

// A running program that has the plug-in mapped, named by its executable.
class RunningPluginHost : public InfoByKey {
public:
    explicit RunningPluginHost(const std::string& imageName) : m_imageName(imageName) {}
    std::string info(int key) const override;
    void setInfo(int, const std::string&) override {}

private:
    std::string m_imageName;
};

// What blocks the removal: `entries` in order; those made for this answer are
// held by `owned`, the model's own hosts stay the model's.
struct RunningList {
    std::vector<const InfoByKey*> entries;
    std::vector<std::unique_ptr<InfoByKey>> owned;
    bool empty() const { return entries.empty(); }
};

extern const char kPluginFileName[]; // "lustrane7-plugin.so"

class InstallModel {
public:
    InstallModel();
    ~InstallModel();
    InstallModel(const InstallModel&) = delete;
    InstallModel& operator=(const InstallModel&) = delete;

    RunningList runningHosts() const;
    const HostList& installedHosts() const { return m_installedHosts; }

private:
    HostList m_installedHosts;
    // The recorded hosts are also the ones whose executables are checked.
    std::vector<const IVantrokeHost*> m_runningCheckHosts;
};

void splitText(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces);
