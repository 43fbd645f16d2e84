#include "presets/LastUsedSetting.h"

#include "filter/ParameterKeys.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <QSettings>

namespace lustrane {

namespace {

// A settings file is edited by hand now and then; a huge value is no setting of ours.
constexpr int kLongestSetting = 4 * 1024 * 1024;

} // namespace

QString lastUsedSettingKey(const QString& filterShortName) {
    return QStringLiteral("FilterDialog/") + filterShortName + QStringLiteral("/last used");
}

void storeLastUsedSetting(QSettings& settings, const QString& filterShortName, const ParameterMap& map) {
    ParameterMap named = map;
    // A preset without a named language cannot be read back.
    if (named.value(keys::LanguageNames).toMap().isEmpty()) {
        const QString english = QStringLiteral("en-us");
        named.insert(keys::LanguageNames, QVariantMap{{english, map.value(keys::SettingName).toString()}});
        named.insert(keys::LanguageCategories,
                     QVariantMap{{english, map.value(keys::SettingCategory).toString()}});
    }
    settings.setValue(lastUsedSettingKey(filterShortName), writePresetXmlWithState(named));
}

bool readLastUsedSetting(QSettings& settings, const QString& filterShortName, ParameterMap& map) {
    const QVariant stored = settings.value(lastUsedSettingKey(filterShortName));
    if (stored.type() != QVariant::String)
        return false;
    const QString text = stored.toString();
    if (text.isEmpty() || text.size() > kLongestSetting)
        return false;
    // Checked on its own first: the map handed in may hold an effect of its own already.
    ParameterMap alone;
    bool changed = false;
    if (!readPresetXml(text, alone, changed) || !alone.contains(keys::FilterMode))
        return false;
    ParameterMap read = map;
    if (!readPresetXml(text, read, changed))
        return false;
    map = read;
    return true;
}

} // namespace lustrane
