/*
 * Writes a parameter map as a preset document, either to text or to a file. The public functions
 * share writeDocument, which puts out the names by language first and then the parameters that
 * belong in a saved preset. Its output follows what the preset reader expects: underscores in
 * locales, unsigned decimal keys and "true" or "false" for Bool values. Files are replaced only
 * once the whole document has been written.
 */
#include "presets/PresetWriter.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ProductNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace lustrane {

namespace {

// Keys kept out of the parameter list. Names and categories are already in the languages element,
// and the two state keys are written only on request.
bool isBookkeepingKey(std::int32_t key) {
    return key == keys::SettingModified || key == keys::UserSetting || key == keys::SettingCategory ||
           key == keys::SettingName || key == keys::LanguageNames || key == keys::LanguageCategories ||
           key == keys::LanguageDescriptions;
}

QString valueText(const QVariant& value) {
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

void writeDocument(QXmlStreamWriter& w, const ParameterMap& parameters, const QString& filterName,
                   bool withState = false) {
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("setting");
    w.writeAttribute("set", ProductNames::applicationTitle());
    w.writeAttribute("filter", filterName);
    w.writeAttribute("vtxml_version", "1");

    w.writeStartElement("languages");
    const QVariantMap names = parameters.value(keys::LanguageNames).toMap();
    const QVariantMap categories = parameters.value(keys::LanguageCategories).toMap();
    const QVariantMap descriptions = parameters.value(keys::LanguageDescriptions).toMap();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) { // QVariantMap is ordered
        w.writeStartElement("lang");
        // The reader reverses this, so "de-de" goes out as "de_de" and comes back unchanged.
        w.writeAttribute("locale", QString(it.key()).replace('-', '_'));
        w.writeAttribute("name", it.value().toString());
        w.writeAttribute("category", categories.value(it.key()).toString());
        w.writeAttribute("desc", descriptions.value(it.key()).toString());
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement("parameters");
    // With an effect in the map, isSavedParameter decides for that effect which keys are written.
    // Without one there is no effect to ask about, and only keys marked as not saved are left out.
    const bool hasEffect = parameters.contains(keys::FilterMode);
    const int effect = effectCodeOf(parameters);
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const std::int32_t key = it.key();
        // On request, the two state keys bypass both filters below, which would otherwise be free
        // to drop them.
        const bool state = withState && (key == keys::SettingModified || key == keys::UserSetting);
        if (isBookkeepingKey(key) && !state)
            continue;
        if (!state && (hasEffect ? !isSavedParameter(key, effect) : hasNotSavedMarker(key)))
            continue;
        const QString displayName = parameterDisplayName(key);
        // "--" may not appear inside an XML comment.
        if (!displayName.isEmpty())
            w.writeComment(" " + QString(displayName).replace("--", "- -") + " ");
        w.writeStartElement("param");
        // The cast keeps negative keys readable for the reader's unsigned parse: -1 is written as
        // 4294967295.
        w.writeAttribute("keyid", QString::number(static_cast<std::uint32_t>(key)));
        w.writeCharacters(valueText(it.value()));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
}

} // namespace

QString writePresetXml(const ParameterMap& parameters, const QString& filterName) {
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setCodec("UTF-8");
    writeDocument(w, parameters, filterName);
    return QString::fromUtf8(bytes);
}

QString writePresetXml(const ParameterMap& parameters) {
    return writePresetXml(parameters, ProductNames::productName());
}

QString writePresetXmlWithState(const ParameterMap& parameters) {
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setCodec("UTF-8");
    writeDocument(w, parameters, ProductNames::productName(), true);
    return QString::fromUtf8(bytes);
}

bool writePresetFile(const QString& path, const ParameterMap& parameters, const QString& filterName) {
    const QFileInfo info(path);
    // Creates the folder when needed, so the first recently used preset can be written before its
    // sub-folder exists.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter w(&file);
    w.setCodec("UTF-8");
    writeDocument(w, parameters, filterName);
    // Returning without a commit discards the temporary file, and a preset already at the path
    // stays as it was.
    if (w.hasError())
        return false;
    return file.commit();
}

} // namespace lustrane
