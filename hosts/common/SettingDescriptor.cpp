/*
 * Looks settings up by name with the filter engine in this process and turns them into descriptor
 * entries, or tells from such entries which effect they render. findPresetsAsTheApplication comes
 * first, since it sets up the folders and preset readers for the lookup. descriptorFromSetting
 * applies the setting to a fresh filter and reads its parameters out as typed values;
 * settingEffect starts from the recorded mode and asks the matching effect. Each of the two makes
 * its own filter service and destroys it on return.
 */
#include "hosts/common/SettingDescriptor.h"

#include "app/AppFilterEnvironment.h"
#include "app/AppPaths.h"
#include "app/SettingLookup.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/SettingsFolders.h"
#include "link/ParameterBlock.h"
#include "plugin/FilterGlobals.h"
#include "plugin/PluginParameters.h"
#include "presets/PresetReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace lustrane::hosts {

// "/opt/x/plugin.so" is searched from "/opt/x", and a bare file name from the current folder.
std::string filterApplicationOf(const std::string& pluginPath) {
    // From the plug-in's own folder, which need not be this host's.
    const auto slash = pluginPath.rfind('/');
    return plugin::locateFilterApplicationFrom(slash == std::string::npos ? "."
                                                                          : pluginPath.substr(0, slash));
}

void findPresetsAsTheApplication(const std::string& pluginPath) {
    // Qt builds its settings and data locations from these names, so they are set before the
    // environment and the preset readers are installed.
    QCoreApplication::setOrganizationName(AppPaths::formerCompanyName());
    QCoreApplication::setApplicationName(AppPaths::applicationTitle());
    AppFilterEnvironment::install();
    installPresetReaders();
    // A folder that is already set wins, which also makes a later call stop here once an earlier
    // one has found the data. A variable that is set but empty counts as unset.
    if (!qEnvironmentVariableIsEmpty("LUSTRANE_APPDATA"))
        return;
    // The factory data of the program the plug-in starts, else of the build beside the plug-in.
    QStringList programs;
    const std::string server = filterApplicationOf(pluginPath);
    if (!server.empty())
        programs << QString::fromStdString(server);
    programs << QString::fromStdString(pluginPath);
    for (const QString& program : programs) {
        // The data is expected beside the program's folder: /opt/lustrane/bin/lustrane7 gives
        // /opt/lustrane/share. It is taken only if the settings folder exists in it; otherwise the
        // next program is tried, and the variable stays unset when none fits.
        const QString share =
            QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../share"));
        if (QDir(share + QLatin1Char('/') + settingsSubFolder()).exists()) {
            qputenv("LUSTRANE_APPDATA", QFile::encodeName(share));
            return;
        }
    }
}

// Appends to entries without clearing them, and leaves them as they were when it returns false.
bool descriptorFromSetting(const std::string& name, DescriptorEntries& entries) {
    registerEffectFilters();
    // The service comes from a factory, so it carries destroyGeneralFilter as its deleter instead
    // of a plain delete.
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    if (!general || !applySettingByName(*general, QString::fromStdString(name)))
        return false;
    // Encoding the parameters and reading them back with the plug-in's reader gives each one as a
    // key and a typed value, which map one to one onto descriptor types.
    const std::vector<std::uint8_t> block = link::encodeParameterBlock(general->currentParameters());
    for (const auto& [key, value] : plugin::readParameterBlock(block.data(), block.size())) {
        DescriptorValue v;
        if (const auto* t = std::get_if<std::string>(&value)) {
            v.type = typeChar;
            v.text = plugin::utf8ToUtf16(*t);
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            v.type = typeInteger;
            v.integer = *i;
        } else if (const auto* d = std::get_if<double>(&value)) {
            v.type = typeFloat;
            v.number = *d;
        } else {
            // bool is what remains after the three tests above; std::get would throw if the
            // variant held another type.
            v.type = typeBoolean;
            v.boolean = std::get<bool>(value);
        }
        entries.emplace_back(DescriptorKeyID(key), v);
    }
    return true;
}

// Gives an empty name and false when there is no integer mode entry or no effect for that mode, so
// callers need no separate error path.
SettingEffect settingEffect(const DescriptorEntries& entries) {
    SettingEffect effect;
    const auto mode = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.first == DescriptorKeyID(keys::FilterMode) && e.second.type == typeInteger;
    });
    if (mode == entries.end())
        return effect;
    registerEffectFilters();
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    // A failed cast gives null here and passes on as a null filter, so the one test below covers
    // each way the lookup can fail.
    const auto umbrella = general ? std::dynamic_pointer_cast<LustraneFilter>(general->filter()) : nullptr;
    const std::shared_ptr<Filter> filter = umbrella ? umbrella->effectFilter(mode->second.integer) : nullptr;
    if (!filter)
        return effect;
    effect.name = umbrella->effectDisplayName(mode->second.integer).toStdString();
    effect.drawsAroundShape = filter->requiresShape() || filter->worksBetterWithShape();
    return effect;
}

// Counts UTF-8 characters, not bytes, so accented names get the same 80 as plain ones.
std::string nameForMessage(const std::string& name) {
    const std::size_t kCharacters = 80;
    std::size_t at = 0, characters = 0;
    while (at < name.size() && characters < kCharacters) {
        ++at;
        // Continuation bytes have the form 10xxxxxx and stay with their lead byte: in C3 A9, A9 &
        // C0 is 80, so both bytes count as one character and the cut cannot split them.
        while (at < name.size() && (std::uint8_t(name[at]) & 0xC0) == 0x80)
            ++at;
        ++characters;
    }
    // A name of exactly 80 characters has been read to its end and comes back whole; one of 81
    // keeps 80 and gains an ellipsis.
    return at < name.size() ? name.substr(0, at) + "\xE2\x80\xA6" : name;
}

} // namespace lustrane::hosts
