/*
 * Ties one umbrella filter, one current parameter map and the host together behind IGeneralFilter.
 * Loading runs from a preset path or reference through the preset reader hook into a working map,
 * then key by key into the current map and, for name, category and the two flags, into the chosen
 * effect's own map. Most queries forward to the filter and give a fixed answer while there is
 * none. The live object is also published through a static atomic pointer, so that the colour
 * conversion hook can reach the host from render threads.
 */
#include "filter/GeneralFilter.h"

#include "filter/values/ColorConversion.h"
#include "filter/Filter.h"
#include "filter/FilterEnvironment.h"
#include "filter/FilterFactory.h"
#include "filter/IFilterHost.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/PresetReaders.h"
#include "filter/ProductNames.h"
#include "filter/SettingsFolders.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <memory>

namespace lustrane {

namespace {
std::atomic<GeneralFilter*> current{nullptr};

void convertThroughHost(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) {
    GeneralFilter* service = current.load();
    IFilterHost* host = service ? service->hostAdapter() : nullptr;
    if (host) {
        host->convertColor(fromSpace, from, toSpace, to);
    } else if (from != to) {
        // With no service or no host the four channel values pass through unchanged.
        for (int i = 0; i < 4; ++i)
            to[i] = from[i];
    }
}

// "name -=- type -=- value -=- ..." as a map from text to variant.
QVariantMap mapFromText(const QString& text) {
    const QStringList parts = text.split(QStringLiteral(" -=- "));
    QVariantMap map;
    // Parts are taken in threes: "a -=- QString -=- x -=- b" gives one entry, a = "x", and the
    // leftover "b" is dropped. A name that comes again replaces its earlier value.
    for (int i = 0; i + 2 < parts.size(); i += 3) {
        QVariant value(parts.at(i + 2));
        const int type = QVariant::nameToType(parts.at(i + 1).toLatin1().constData());
        // An unknown type name leaves the value as plain text.
        if (type != QVariant::Invalid)
            value.convert(type);
        map.insert(parts.at(i), value);
    }
    return map;
}

bool isPresetReference(const ParameterMap& setting) {
    return setting.size() == 4 && setting.contains(keys::SettingCategory) &&
           setting.contains(keys::UserSetting) && setting.contains(keys::SettingName);
}
} // namespace

GeneralFilter* currentGeneralFilter() {
    return current.load();
}

GeneralFilter::GeneralFilter(IFilterHost* host)
    : QObject(nullptr), m_currentParameters(newParameterMap()), m_hostAdapter(host) {}

GeneralFilter::~GeneralFilter() {
    // Only the object that is still published takes the hook away. If a newer service has replaced
    // it, the exchange fails, the newer pointer and hook stay in place and this one just waits.
    GeneralFilter* self = this;
    // A render thread may be converting a colour through this object: after
    // the exchange no new conversion finds it, and the wait lets the running
    // ones finish before the members go.
    if (current.compare_exchange_strong(self, nullptr))
        setColorConversionHook(nullptr);
    else
        waitForColorConversions();
}

IGeneralFilter* createGeneralFilter(IFilterHost* host, int kind) {
    std::unique_ptr<GeneralFilter> service;
    try {
        service.reset(new GeneralFilter(host));
        // Published before the filter is made. If that step throws or yields no filter, the
        // unique_ptr destroys the service and its destructor withdraws the pointer and the hook
        // again.
        current.store(service.get());
        setColorConversionHook(&convertThroughHost);
        service->m_filter = createFilter(kind);
        if (!service->m_filter)
            return nullptr;
        service->m_filter->setDefaultParameters(service->m_currentParameters);
    } catch (...) {
        return nullptr;
    }
    return service.release();
}

void destroyGeneralFilter(IGeneralFilter* generalFilter) {
    if (!generalFilter)
        return;
    // An object of another class casts to null here, and deleting null does nothing.
    delete dynamic_cast<GeneralFilter*>(generalFilter);
}

QString GeneralFilter::presetPath(const QString& folder, const QString& category, const QString& name) const {
    if (folder.isEmpty() || !m_filter)
        return QString();
    // The middle part is the umbrella's short name, not an effect's, so presets of different
    // effects share one subfolder.
    return folder + QLatin1Char('/') + m_filter->shortName() + QLatin1Char('/') +
           escapePresetFileName(category, name);
}

int GeneralFilter::loadNamedSetting(const ParameterMap& setting) {
    if (!m_filter)
        return -1;
    // The file is read on top of this copy, so the caller's map stays as it was.
    ParameterMap working = setting;
    if (isPresetReference(setting)) {
        const bool user = parameterBool(setting, keys::UserSetting);
        const QString path = presetPath(user ? userSettingsFolder() : factorySettingsFolder(),
                                        parameterText(setting, keys::SettingCategory),
                                        parameterText(setting, keys::SettingName));
        bool changed = false;
        if (path.isEmpty() || !readPresetFileHook(path, working, changed))
            return -1;
        // The folder that was searched decides this flag, whatever the file itself says.
        working.insert(keys::UserSetting, user);
    }

    // Taken from the whole map before the loop, so the setters below do not depend on when the
    // filter mode key turns up in the iteration.
    const int effect = effectCodeOf(working);
    // The current map is not cleared first: keys that the setting lacks keep their present values.
    for (auto it = working.constBegin(); it != working.constEnd(); ++it) {
        const std::int32_t key = it.key();
        // A map parameter that arrives as text is unpacked here and stored as a real map.
        if (it->type() == QVariant::String && parameterType(key) == QVariant::Map) {
            m_currentParameters.insert(key, mapFromText(it->toString()));
            continue;
        }
        setParameterValue(m_currentParameters, key, it.value());
        // These four are kept twice, in the current map and in the effect's own map, from which
        // the filter's name, category and flag queries answer.
        if (key == keys::SettingName)
            m_filter->setSettingName(it->toString(), effect);
        else if (key == keys::SettingCategory)
            m_filter->setCategory(it->toString(), effect);
        else if (key == keys::SettingModified)
            m_filter->setModified(it->toBool(), effect);
        else if (key == keys::UserSetting)
            m_filter->setUserSetting(it->toBool(), effect);
    }
    return 0;
}

int GeneralFilter::loadSetting(const ParameterMap& setting) {
    const int status = loadNamedSetting(setting);
    if (status == 0)
        emit newSettingLoaded();
    return status;
}

int GeneralFilter::loadSettingByName(bool factory, const QString& category, const QString& name) {
    const QString path = presetPath(factory ? factorySettingsFolder() : userSettingsFolder(), category, name);
    ParameterMap map = newParameterMap();
    bool changed = false;
    if (path.isEmpty() || !readPresetFileHook(path, map, changed))
        return -1;
    // Unlike loadSetting, this path does not emit newSettingLoaded.
    return loadNamedSetting(map);
}

ParameterMap GeneralFilter::savableParameters() const {
    ParameterMap copy = m_currentParameters;
    const bool hasEffect = copy.contains(keys::FilterMode);
    const int effect = effectCodeOf(copy);
    for (auto it = copy.begin(); it != copy.end();) {
        // With a filter mode present, the effect decides what is saved; without one there is no
        // effect to ask, and only the marker on the key counts.
        const bool keep = hasEffect ? isSavedParameter(it.key(), effect) : !hasNotSavedMarker(it.key());
        it = keep ? std::next(it) : copy.erase(it);
    }
    return copy;
}

int GeneralFilter::parseSettingXml(ParameterMap& parameters, const QString& xml) const {
    bool changed = false;
    return readPresetXmlHook(xml, parameters, changed) ? 0 : -1;
}

QString GeneralFilter::newLayerName() const {
    return ProductNames::productNameTranslated();
}

QString GeneralFilter::pluginIdentifier() const {
    return m_filter ? QString::fromLatin1(m_filter->pluginIdentifier()) : QString();
}

QString GeneralFilter::title() const {
    return m_filter ? m_filter->title(m_currentParameters) : QString();
}

QString GeneralFilter::factorySettingsFolder() const {
    const QString root = filterEnvironment().commonAppDataPath();
    if (root.isEmpty())
        return QString();
    QDir dir(root);
    // cd fails for a folder that does not exist. The empty result then makes presetPath return an
    // empty path and the load fail with -1.
    if (!dir.cd(settingsSubFolder()))
        return QString();
    return dir.absolutePath();
}

QString GeneralFilter::userSettingsFolder() const {
    const FilterEnvironment& environment = filterEnvironment();
    const QString folder = settingsFolderUnder(environment.userFolder());
    // Shared by all objects of the process: the folder is created, and the user warned, only on
    // the first call and with the environment installed at that time.
    static bool checked = false;
    if (!checked) {
        checked = true;
        if (!environment.makePath(folder))
            environment.warnUserFolderInaccessible(
                ProductNames::messageBoxTitle(),
                QCoreApplication::translate(
                    "GeneralFilter", "Unable to access user folder '%1'. No user content will be loaded. "
                                     "Check that the user folder can be accessed and restart the program.")
                    .arg(folder));
    }
    // Returned even when the folder could not be created.
    return folder;
}

int GeneralFilter::reservedForward1() const {
    return m_filter ? m_filter->reservedQuery1() : 0;
}
int GeneralFilter::reservedForward3() const {
    return m_filter ? m_filter->reservedQuery3() : 0;
}
bool GeneralFilter::supportsCMYK() const {
    return m_filter ? m_filter->supportsCMYK() : true;
}
int GeneralFilter::reservedForward4() const {
    return m_filter ? m_filter->reservedQuery4() : 1;
}
std::pair<int, int> GeneralFilter::reservedForward10() const {
    return m_filter ? m_filter->reservedQuery10() : std::pair<int, int>(0, 0);
}
int GeneralFilter::reservedForward2() const {
    return m_filter ? m_filter->reservedQuery2() : 0;
}
bool GeneralFilter::requiresShape() const {
    return m_filter && m_filter->requiresShape();
}

int GeneralFilter::outputLayerMode() const {
    return m_filter ? m_filter->outputLayerMode(effectCodeOf(m_currentParameters), m_currentParameters) : 4;
}

QSize GeneralFilter::outputSize() const {
    // A default QSize is invalid (-1 by -1), which keeps "not known" apart from an empty image.
    if (!m_filter || !m_hostAdapter)
        return QSize();
    const Rect bounds = m_hostAdapter->currentImageBounds();
    return m_filter->outputSize(2, m_currentParameters, QSize(bounds.width(), bounds.height()));
}

} // namespace lustrane
