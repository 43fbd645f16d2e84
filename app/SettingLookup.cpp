#include "app/SettingLookup.h"

#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/PresetReaders.h"
#include "filter/ProductNames.h"
#include "filter/SettingsFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>

namespace lustrane {

namespace {

// Category and name, in file-name order, of the presets in folder named name in
// any case. Both stay in their file-name form, which escaping leaves as it is.
QList<QPair<QString, QString>> presetsNamed(const QString& folder, const QString& name) {
    QList<QPair<QString, QString>> found;
    const QString wanted = QStringLiteral("__") + escapePresetFileName(QString(), name);
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.f1s")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int split = file.indexOf(QStringLiteral("__"));
        if (split > 0 && file.mid(split).compare(wanted, Qt::CaseInsensitive) == 0)
            found.append({file.left(split), file.mid(split + 2).chopped(4)});
    }
    return found;
}

// "Category, Name" as the window title writes it, then the whole text as a name: a name may
// hold a comma too.
QList<QPair<QString, QString>> candidatesFor(const QString& name) {
    QList<QPair<QString, QString>> candidates;
    const int comma = name.indexOf(',');
    if (comma > 0)
        candidates.append({name.left(comma).trimmed(), name.mid(comma + 1).trimmed()});
    candidates.append({QString(), name});
    return candidates;
}

} // namespace

bool applySettingByName(GeneralFilter& filter, const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty())
        return false;
    const QList<QPair<QString, QString>> candidates = candidatesFor(name);
    for (bool factory : {false, true})
        for (const auto& c : candidates)
            if (!c.second.isEmpty() && filter.loadSettingByName(factory, c.first, c.second) == 0)
                return true;

    // A name alone also finds a preset of any category, the user's first.
    if (filter.filter())
        for (bool factory : {false, true}) {
            const QString root = factory ? filter.factorySettingsFolder() : filter.userSettingsFolder();
            if (root.isEmpty())
                continue;
            for (const auto& preset : presetsNamed(root + '/' + filter.filter()->shortName(), name))
                if (filter.loadSettingByName(factory, preset.first, preset.second) == 0)
                    return true;
        }

    for (const EffectIdentity& effect : registeredEffects()) {
        const QString translated = QCoreApplication::translate("QObject", effect.displayName);
        if (name.compare(translated, Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String(effect.displayName), Qt::CaseInsensitive) != 0)
            continue;
        // The parameters hold their registered defaults from the filter's
        // creation on; choosing the effect is all that is left to do.
        ParameterMap setting;
        setting.insert(keys::FilterMode, effect.code);
        setting.insert(keys::SettingName, ProductNames::factoryDefaultName());
        setting.insert(keys::SettingCategory, QString());
        return filter.loadSetting(setting) == 0;
    }
    return false;
}

QString presetRefusalFor(GeneralFilter& filter, const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty() || !filter.filter())
        return QString();
    for (bool factory : {false, true}) {
        const QString root = factory ? filter.factorySettingsFolder() : filter.userSettingsFolder();
        if (root.isEmpty())
            continue;
        QList<QPair<QString, QString>> presets = candidatesFor(name);
        presets += presetsNamed(root + '/' + filter.filter()->shortName(), name);
        for (const auto& preset : presets) {
            const QString path =
                preset.second.isEmpty() ? QString() : filter.presetPath(root, preset.first, preset.second);
            if (path.isEmpty() || !QFileInfo::exists(path))
                continue;
            const QString why = presetFileRefusalHook(path);
            if (!why.isEmpty())
                return QStringLiteral("The preset '%1' is refused: %2.")
                    .arg(QDir::toNativeSeparators(path), why);
        }
    }
    return QString();
}

} // namespace lustrane
