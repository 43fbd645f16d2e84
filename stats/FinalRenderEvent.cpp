/*
 * Turns one final render into a set of "FinalRender" entries. Entries gathered earlier are written
 * out first, then the result is added, and the details follow only when the render was done. They
 * come from three places: the parameters the render used, the current general filter with its host
 * adapter, and the stored preferences. The filter and the host may each be missing, and the
 * entries that need them then fall back to an empty text, "NO" or the starting values.
 */
#include "stats/FinalRenderEvent.h"

#include "app/PreferenceKeys.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "presets/PresetFileName.h"
#include "render/IHostAdapter.h"

#include <QSettings>
#include <QVariantMap>

namespace lustrane {

namespace {

// The English name when the setting carries one, else its own.
QString englishOr(const ParameterMap& parameters, std::int32_t key, std::int32_t languagesKey) {
    // A missing key, or a value that is not a map, gives an empty text here rather than an error,
    // so a setting without translations falls through to its plain name. A map with only "de-de"
    // does the same.
    const QString english = parameters.value(languagesKey).toMap().value(QStringLiteral("en-us")).toString();
    return english.isEmpty() ? parameters.value(key).toString() : english;
}

} // namespace

void recordFinalRenderStatistics(UsageStatistics& statistics, VTResult result, const QDateTime& start,
                                 std::shared_ptr<VTImageBuffer> image, ParameterMap parameters) {
    const QString category = QStringLiteral("FinalRender");
    // Without this, entries still waiting from the session would end up in the same report as the
    // render.
    statistics.writeSessionReport();
    statistics.addEntry(category, QStringLiteral("Result"), QString::number(result));
    if (result == kResultDone) {
        GeneralFilter* general = currentGeneralFilter();
        // The cast gives null when the adapter is of another kind, so every use of host below is
        // guarded.
        auto* host = general ? dynamic_cast<IHostAdapter*>(general->hostAdapter()) : nullptr;
        const std::shared_ptr<Filter> filter = general ? general->filter() : nullptr;
        const QString settingType = parameters.value(keys::UserSetting).toBool()
                                        ? QStringLiteral("UserSetting")
                                        : QStringLiteral("FactorySetting");
        statistics.addEntry(
            category, QStringLiteral("Category"),
            escapePresetName(englishOr(parameters, keys::SettingCategory, keys::LanguageCategories)));
        statistics.addEntry(category, QStringLiteral("Setting"),
                            escapePresetName(englishOr(parameters, keys::SettingName, keys::LanguageNames)));
        statistics.addEntry(category, QStringLiteral("SettingModified"),
                            parameters.value(keys::SettingModified).toBool() ? QStringLiteral("YES")
                                                                             : QStringLiteral("NO"));
        statistics.addEntry(category, QStringLiteral("SettingType"), settingType);
        statistics.addEntry(category, QStringLiteral("FilterUsed"),
                            filter ? filter->effectShortName(parameters.value(keys::FilterMode).toInt())
                                   : QString());
        // The end is taken here, not passed in, so time spent between the render's end and this
        // call counts too. A start 2500 ms ago gives "2.5". Both are wall-clock times, so a clock
        // change during the render shifts the value.
        const double seconds = static_cast<double>(start.msecsTo(QDateTime::currentDateTime())) / 1000.0;
        statistics.addEntry(category, QStringLiteral("TimeTaken"), QStringLiteral("%1").arg(seconds));
        statistics.addEntry(category, QStringLiteral("HasMask"),
                            host && host->currentImageHasMask() ? QStringLiteral("YES")
                                                                : QStringLiteral("NO"));
        statistics.addEntry(category, QStringLiteral("SettingType"), settingType);
        Rect bounds;
        int depth = 0;
        // The image that was passed wins over the host's. Both depths are multiplied by 8: an
        // elementSize of 2 is reported as "16". With neither image nor host the depth stays 0.
        if (image) {
            bounds = image->bounds;
            depth = image->elementSize * 8;
        } else if (host) {
            bounds = host->currentImageBounds();
            depth = host->currentImageDepth() * 8;
        }
        statistics.addEntry(category, QStringLiteral("Area"),
                            QStringLiteral("%1x%2").arg(bounds.width()).arg(bounds.height()));
        statistics.addEntry(category, QStringLiteral("ColorDepth"), QString::number(depth));
        QSettings settings;
        settings.beginGroup(QStringLiteral("FilterDialog"));
        // A preference that was never stored is reported as "1".
        statistics.addEntry(category, QStringLiteral("OutputInNewLayer"),
                            QString::number(settings.value(prefs::OutputOnNewLayer, 1).toInt()));
    }
    // Also reached when the render was not done; the report then holds the result alone.
    statistics.writeSessionReport();
}

} // namespace lustrane
