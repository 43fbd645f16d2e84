#pragma once

// Settings by name for a host that plays one without the filter window: the
// presets are looked up where the application finds them, and the setting
// becomes the recorded descriptor an editor keeps for a step.

#include "hosts/common/HostSuites.h"

#include <string>

namespace lustrane::hosts {

// The program that the plug-in library at pluginPath starts, found as the plug-in
// finds it; empty when none is set.
std::string filterApplicationOf(const std::string& pluginPath);

// Sets up the application's folders, filters and preset readers in this
// process; pluginPath's program folder is tried for the factory data.
void findPresetsAsTheApplication(const std::string& pluginPath);

// The setting's parameters ("Category, Name", "Name" or an effect's name, as
// lustrane7 -s: takes it) as descriptor entries; false when none has that name.
bool descriptorFromSetting(const std::string& name, DescriptorEntries& entries);

// The effect that a setting's entries render: its name, and whether it draws
// around a selection or a layer's shape (and so draws nothing without one).
struct SettingEffect {
    std::string name;
    bool drawsAroundShape = false;
};
SettingEffect settingEffect(const DescriptorEntries& entries);

// A setting's name as a message gives it back: a runaway one is cut to a
// readable length, between characters.
std::string nameForMessage(const std::string& name);

} // namespace lustrane::hosts
