/*
 * Finds an effect's legacy preset files, decodes and parses each one over a set of base values,
 * and writes the result as a user preset. A file ends up as upgraded, failed or silently skipped
 * because its target exists, and the first two lists become the HTML report. The
 * UserSettingsImported flag is only read here, to choose the wording; the caller sets it after the
 * run.
 */
#include "ui/prefs/LegacyPresetImport.h"

#include "app/BaseGraphicsApplication.h"
#include "app/PreferenceKeys.h"
#include "filter/Filter.h"
#include "filter/FilterEnvironment.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "presets/PresetFileName.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"
#include "ui/common/UsageMaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>

namespace lustrane {

namespace {

// Far above any real preset; a larger file is not read into memory.
constexpr qint64 kMaxLegacyPresetBytes = 16 << 20;

QString tr(const char* text) {
    return QCoreApplication::translate("PreferencesDialog", text);
}

// Cuts the name at its first dot, so "Oak.dark.f1s" is listed as "Oak", and escapes it because the
// line goes into HTML.
QString entryFor(const QString& path) {
    return QLatin1Char(' ') + QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).toHtmlEscaped() +
           QStringLiteral("<br>");
}

// Starts from the filter's own defaults and replaces them with the factory default preset if that
// can be read. Reading goes into a copy, so a failed read cannot leave half a preset in the base.
ParameterMap baseParameters(const Filter& umbrella, const GeneralFilter& general) {
    ParameterMap base;
    umbrella.setDefaultParameters(base);
    const QString factory = general.factorySettingsFolder();
    if (!factory.isEmpty()) {
        ParameterMap preset = base;
        bool changed = false;
        const QString path = presetFilePath(QString(), BaseGraphicsApplication::factoryDefaultName(), factory,
                                            umbrella.shortName(), QString(), false);
        if (readPresetFile(path, preset, changed))
            base = preset;
    }
    return base;
}

// Files are sorted by name within a folder, while the folders keep the order the filter gives.
// That order matters when two files lead to the same target, as the first one is kept.
QStringList legacyFiles(const Filter& umbrella, const QString& shortName) {
    QStringList files;
    for (const QString& folder : umbrella.legacySettingsFolders(shortName)) {
        const QDir listing(folder, QStringLiteral("*.f1s"), QDir::Name, QDir::Files);
        for (const QFileInfo& file : listing.entryInfoList())
            files << file.absoluteFilePath();
    }
    return files;
}

// A missing key or language yields an empty string, which the caller tests for.
QString languageEntry(const ParameterMap& map, std::int32_t key, const QString& language) {
    return map.value(key).toMap().value(language).toString();
}

} // namespace

bool readLegacyPresetText(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLegacyPresetBytes)
        return false;
    const QByteArray bytes = file.readAll();
    // Without a byte-order mark the null default comes back and the code goes on to guess the
    // encoding.
    if (QTextCodec* bom = QTextCodec::codecForUtfText(bytes, nullptr)) {
        text = bom->toUnicode(bytes);
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        return true;
    }
    // The state counts bytes that do not form valid UTF-8, including a sequence cut off at the
    // end. A file ending in the lone byte 0xE9 therefore fails the test and is read as Latin-1,
    // where that byte is "é".
    QTextCodec::ConverterState state;
    const QString utf8 =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    text = state.invalidChars == 0 && state.remainingChars == 0 ? utf8 : QString::fromLatin1(bytes);
    return true;
}

bool importLegacyPresets(GeneralFilter* general, const QString& shortName, QString& report) {
    std::shared_ptr<Filter> umbrella = general ? general->filter() : nullptr;
    if (!umbrella)
        return false;
    QSettings settings;
    settings.beginGroup(prefs::FilterDialog);
    // True once an earlier import has finished. It changes only the report's wording, not which
    // files are converted.
    const bool repeat = settings.value(prefs::UserSettingsImported, false).toBool();
    settings.endGroup();

    const ParameterMap base = baseParameters(*umbrella, *general);
    const QString userFolder = general->userSettingsFolder();
    const QString product = umbrella->shortName();
    // The language the filter files the converted names and categories under.
    const QString language = filterEnvironment().uiLanguage();
    QString upgraded, failed;
    for (const QString& file : legacyFiles(*umbrella, shortName)) {
        BaseGraphicsApplication::makePath(userFolder + QLatin1Char('/') + product);
        QString text;
        if (!readLegacyPresetText(file, text)) {
            failed += entryFor(file);
            countUiUsage(QStringLiteral("ImportedSettings"));
            continue;
        }
        // Each file starts from a fresh copy, so values a file leaves out come from the base and
        // not from the preset before it.
        ParameterMap map = base;
        QString log;
        // An empty file holds no setting; the reader would take it as one of defaults.
        const bool parsed =
            !text.trimmed().isEmpty() && umbrella->readSettingElement(text, shortName, map, log);
        umbrella->fixUpParameters(map, shortName);
        if (!parsed) {
            failed += entryFor(file);
            countUiUsage(QStringLiteral("ImportedSettings"));
            continue;
        }
        QString name = languageEntry(map, keys::LanguageNames, language);
        // A preset without a name in the current language is named after its file, up to the first
        // dot.
        if (name.trimmed().isEmpty())
            name = QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0);
        const QString category = languageEntry(map, keys::LanguageCategories, language);
        const QString target = presetFilePath(category, name, userFolder, product, shortName, false);
        BaseGraphicsApplication::makePathIn(QDir(userFolder), QFileInfo(target).absolutePath());
        // An existing preset is never overwritten, so running the import again keeps the user's
        // later edits. Such a file appears in neither list and is not counted as usage.
        if (QFileInfo::exists(target))
            continue;
        if (writePresetFile(target, map, product))
            upgraded += entryFor(file);
        else
            failed += entryFor(file);
        countUiUsage(QStringLiteral("ImportedSettings"));
    }

    const QString heading =
        tr("<p style=\"font-size : large;\">Results for folder \"%1\":</p>").arg(shortName);
    if (!failed.isEmpty()) {
        report += heading;
        report +=
            (repeat ? tr("<p style=\"font-size : large;\">The following settings could not be "
                         "upgraded:</p><br>%1<br>")
                    : tr("<p style=\"font-size : large;\">The automated settings upgrader failed on the "
                         "following settings:</p><br>%1<br>"))
                .arg(failed);
    }
    if (!upgraded.isEmpty()) {
        report += heading;
        report += (repeat ? tr("<p style=\"font-size : large;\">The following settings were upgraded "
                               "successfully:</p><br>%1<br>")
                          : tr("<p style=\"font-size : large;\">The following settings were automatically "
                               "upgraded:</p><br>%1<br>"))
                      .arg(upgraded);
    } else if (repeat) {
        // A first run that finds nothing adds no text, which leaves the caller with no report to
        // show; a repeated run says so explicitly.
        report += heading + tr("<p style=\"font-size : large;\">No new settings were found.</p>");
    }
    return !upgraded.isEmpty();
}

} // namespace lustrane
