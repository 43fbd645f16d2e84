#include "presets/PresetReader.h"

#include "app/AppPaths.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/PresetReaders.h"

#include <QFile>
#include <QXmlStreamReader>

namespace lustrane {

namespace {
// Presets are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxPresetBytes = 16 * 1024 * 1024;

void addLanguageEntry(ParameterMap& parameters, std::int32_t key, const QString& language,
                      const QString& text) {
    QVariantMap entries = parameters.value(key).toMap();
    entries.insert(language, text);
    parameters.insert(key, entries);
}

// The text as the key's registered type; invalid for types a preset does not carry.
QVariant convertToRegisteredType(std::int32_t key, const QString& text) {
    bool ok = false;
    switch (parameterType(key)) {
    case QVariant::String:
        return text;
    case QVariant::Int: {
        const int value = text.trimmed().toInt(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QVariant::Double: {
        const double value = text.trimmed().toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QVariant::Bool:
        return text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default:
        return QVariant();
    }
}

// 'SEna', 'SEca' and 'SEde' from the interface language, else the English
// name and category, else the first language.
bool settleNames(ParameterMap& parameters) {
    const QVariantMap names = parameters.value(keys::LanguageNames).toMap();
    if (names.isEmpty())
        return false;
    const QVariantMap categories = parameters.value(keys::LanguageCategories).toMap();
    const QVariantMap descriptions = parameters.value(keys::LanguageDescriptions).toMap();
    const QString language = AppPaths::uiLanguage();
    const QString english = QStringLiteral("en-us");
    if (names.contains(language)) {
        parameters.insert(keys::SettingName, names.value(language).toString());
        parameters.insert(keys::SettingCategory, categories.value(language).toString());
        parameters.insert(keys::SettingDescription, descriptions.value(language).toString());
    } else if (names.contains(english)) {
        parameters.insert(keys::SettingName, names.value(english).toString());
        parameters.insert(keys::SettingCategory, categories.value(english).toString());
    } else {
        const QString first = names.firstKey();
        parameters.insert(keys::SettingName, names.value(first).toString());
        parameters.insert(keys::SettingCategory, categories.value(first).toString());
        parameters.insert(keys::SettingDescription, descriptions.value(first).toString());
    }
    return true;
}
} // namespace

bool readPresetXml(const QString& text, ParameterMap& parameters, bool& changed) {
    changed = false;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("setting")) {
            if (attributes.value(QLatin1String("vtxml_version")).toDouble() != 1.0)
                return false;
        } else if (name == QLatin1String("lang")) {
            const QString locale = attributes.value(QLatin1String("locale"))
                                       .toString()
                                       .toLower()
                                       .replace(QLatin1Char('_'), QLatin1Char('-'));
            const QString settingName = attributes.value(QLatin1String("name")).toString();
            if (locale.isEmpty() || settingName.isEmpty())
                continue;
            addLanguageEntry(parameters, keys::LanguageNames, locale, settingName);
            addLanguageEntry(parameters, keys::LanguageCategories, locale,
                             attributes.value(QLatin1String("category")).toString());
            addLanguageEntry(parameters, keys::LanguageDescriptions, locale,
                             attributes.value(QLatin1String("desc")).toString());
            changed = true;
        } else if (name == QLatin1String("param")) {
            bool ok = false;
            const uint keyNumber = attributes.value(QLatin1String("keyid")).toUInt(&ok, 10);
            if (!ok) {
                parameters.clear();
                return false;
            }
            const std::int32_t key = static_cast<std::int32_t>(keyNumber);
            const QVariant value = convertToRegisteredType(key, reader.readElementText());
            if (reader.hasError())
                break;
            if (value.isValid()) {
                parameters.insert(key, value);
                changed = true;
            }
        }
    }
    if (reader.hasError()) {
        parameters.clear();
        return false;
    }
    return settleNames(parameters);
}

bool readPresetFile(const QString& path, ParameterMap& parameters, bool& changed) {
    changed = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPresetBytes)
        return false;
    const QByteArray data = file.read(kMaxPresetBytes + 1);
    if (data.size() > kMaxPresetBytes)
        return false;
    return readPresetXml(QString::fromUtf8(data), parameters, changed);
}

void installPresetReaders() {
    setPresetReaders(&readPresetFile, &readPresetXml);
}

} // namespace lustrane
