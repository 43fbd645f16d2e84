#include "hosts/common/SettingDescriptor.h"

#include "app/AppFilterEnvironment.h"
#include "app/AppPaths.h"
#include "app/SettingLookup.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "filter/SettingsFolders.h"
#include "link/ParameterBlock.h"
#include "plugin/FilterGlobals.h"
#include "plugin/PluginParameters.h"
#include "presets/PresetReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace lustrane::hosts {

void findPresetsAsTheApplication(const std::string& pluginPath) {
    QCoreApplication::setOrganizationName(AppPaths::formerCompanyName());
    QCoreApplication::setApplicationName(AppPaths::applicationTitle());
    AppFilterEnvironment::install();
    installPresetReaders();
    if (!qEnvironmentVariableIsEmpty("LUSTRANE_APPDATA"))
        return;
    // The factory data of the program the plug-in starts, else of the build beside the plug-in.
    QStringList programs;
    const std::string server = plugin::locateFilterApplication();
    if (!server.empty())
        programs << QString::fromStdString(server);
    programs << QString::fromStdString(pluginPath);
    for (const QString& program : programs) {
        const QString share = QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../share"));
        if (QDir(share + QLatin1Char('/') + settingsSubFolder()).exists()) {
            qputenv("LUSTRANE_APPDATA", QFile::encodeName(share));
            return;
        }
    }
}

bool descriptorFromSetting(const std::string& name, DescriptorEntries& entries) {
    registerEffectFilters();
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                        destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    if (!general || !applySettingByName(*general, QString::fromStdString(name)))
        return false;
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
            v.type = typeBoolean;
            v.boolean = std::get<bool>(value);
        }
        entries.emplace_back(DescriptorKeyID(key), v);
    }
    return true;
}

} // namespace lustrane::hosts
