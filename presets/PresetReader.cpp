/*
 * Turns a preset document into a parameter map, refusing input that is too large, malformed or
 * without a named language. The file reader checks type and size, then hands the decoded text to
 * the XML reader, which merges language entries and typed parameters into the caller's map. Last,
 * settleNames picks the one name and category to show. Each reader has a form that also gives the
 * reason for a refusal, and the shorter forms call those. installPresetReaders registers the
 * functions with the filter service.
 */
#include "presets/PresetReader.h"

#include "app/AppPaths.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/PresetReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace lustrane {

namespace {
// Presets are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxPresetBytes = 16 * 1024 * 1024;
// A preset names itself in a few dozen languages and sets some hundred
// parameters; beyond these it is not a preset.
constexpr int kMaxLanguages = 256;
constexpr int kMaxParameters = 4096;

// The text as the key's registered type; invalid for types a preset does not carry.
QVariant convertToRegisteredType(std::int32_t key, const QString& text) {
    bool ok = false;
    switch (parameterType(key)) {
    case QVariant::String:
        return text;
    case QVariant::Int: {
        // Text that is no whole number, such as "12px", gives an invalid value, and readPresetXml
        // then stores nothing for that key.
        const int value = text.trimmed().toInt(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QVariant::Double: {
        const double value = text.trimmed().toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QVariant::Bool:
        // Unlike the numbers, a Bool never comes out invalid: whatever is not "true" in some
        // letter case reads as false, "1" included.
        return text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default:
        return QVariant();
    }
}

// 'SEna', 'SEca' and 'SEde' from the interface language, else the English
// name and category, else the first language.
bool settleNames(ParameterMap& parameters) {
    // A preset must name itself in at least one language. This is the last test a document has to
    // pass, and readPresetXml returns its answer.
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
        // The map is sorted by language code, so the choice does not depend on the order of the
        // entries in the document.
        const QString first = names.firstKey();
        parameters.insert(keys::SettingName, names.value(first).toString());
        parameters.insert(keys::SettingCategory, categories.value(first).toString());
        parameters.insert(keys::SettingDescription, descriptions.value(first).toString());
    }
    return true;
}
} // namespace

bool readPresetXml(const QString& text, ParameterMap& parameters, bool& changed) {
    return readPresetXml(text, parameters, changed, nullptr);
}

// Works in one pass over the start elements and adds to what the map already holds. Names,
// categories and descriptions share the language code as their key, and the three maps are filled
// together so that settleNames can look them up by the same code.
bool readPresetXml(const QString& text, ParameterMap& parameters, bool& changed, QString* error) {
    changed = false;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        parameters.clear();
        return false;
    };
    // The language entries are gathered here and stored once: growing the
    // map's own copies entry by entry made loading quadratic.
    QVariantMap names = parameters.value(keys::LanguageNames).toMap();
    QVariantMap categories = parameters.value(keys::LanguageCategories).toMap();
    QVariantMap descriptions = parameters.value(keys::LanguageDescriptions).toMap();
    int languageEntries = 0;
    int parameterEntries = 0;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        // Only start elements matter, at whatever depth they stand. End tags, comments and the
        // white space between elements are passed over.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("setting")) {
            // "1" and "1.0" both pass; a missing attribute converts to 0 and is refused. No reason
            // is set here, and readPresetFile words an empty reason as a preset of another
            // version.
            if (attributes.value(QLatin1String("vtxml_version")).toDouble() != 1.0)
                return false;
        } else if (name == QLatin1String("lang")) {
            // "de_DE" becomes "de-de", the form in which the interface language is looked up. The
            // writer turns the hyphen back into an underscore.
            const QString locale = attributes.value(QLatin1String("locale"))
                                       .toString()
                                       .toLower()
                                       .replace(QLatin1Char('_'), QLatin1Char('-'));
            const QString settingName = attributes.value(QLatin1String("name")).toString();
            // Entries without a locale or a name are dropped before the count, so they do not use
            // up the limit.
            if (locale.isEmpty() || settingName.isEmpty())
                continue;
            if (++languageEntries > kMaxLanguages)
                return fail(QStringLiteral("more than %1 language entries").arg(kMaxLanguages));
            names.insert(locale, settingName);
            categories.insert(locale, attributes.value(QLatin1String("category")).toString());
            descriptions.insert(locale, attributes.value(QLatin1String("desc")).toString());
            changed = true;
        } else if (name == QLatin1String("param")) {
            if (++parameterEntries > kMaxParameters)
                return fail(QStringLiteral("more than %1 parameters").arg(kMaxParameters));
            bool ok = false;
            // Keys are written as unsigned decimals, so they are parsed unsigned and cast back:
            // 4294967295 gives the key -1. A signed parse would reject keys above 2147483647.
            const uint keyNumber = attributes.value(QLatin1String("keyid")).toUInt(&ok, 10);
            if (!ok) {
                parameters.clear();
                return false;
            }
            const std::int32_t key = static_cast<std::int32_t>(keyNumber);
            // This moves the reader on to the closing tag. A child element inside the param raises
            // a reader error, so the error is checked before the value is used.
            const QVariant value = convertToRegisteredType(key, reader.readElementText());
            if (reader.hasError())
                break;
            // A value that did not convert leaves an earlier entry for the key in place.
            if (value.isValid()) {
                parameters.insert(key, value);
                changed = true;
            }
        }
    }
    // Reached after a break as well as at the end of the text, so a document cut off halfway is
    // refused too, and the entries stored so far are cleared.
    if (reader.hasError())
        return fail(
            QStringLiteral("not valid XML: %1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber()));
    // Without a usable lang element, the language entries that came in with the map stay
    // untouched.
    if (languageEntries > 0) {
        parameters.insert(keys::LanguageNames, names);
        parameters.insert(keys::LanguageCategories, categories);
        parameters.insert(keys::LanguageDescriptions, descriptions);
    }
    return settleNames(parameters);
}

bool readPresetFile(const QString& path, ParameterMap& parameters, bool& changed) {
    QString error;
    const bool ok = readPresetFile(path, parameters, changed, &error);
    // A damaged or oversized document is worth a line; a missing file is not.
    if (!ok &&
        (error.startsWith(QLatin1String("it is not valid")) || error.startsWith(QLatin1String("it holds"))))
        qWarning("Preset \"%s\" refused: %s", qUtf8Printable(QDir::toNativeSeparators(path)),
                 qUtf8Printable(error));
    return ok;
}

bool readPresetFile(const QString& path, ParameterMap& parameters, bool& changed, QString* error) {
    changed = false;
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A FIFO named like a preset would block the open for ever.
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("it cannot be opened (%1)").arg(file.errorString()));
    const auto tooLarge = [&] {
        return refuse(QStringLiteral("it is larger than the %1 MB a preset may have")
                          .arg(kMaxPresetBytes / (1024 * 1024)));
    };
    // The size is tested before reading, to avoid loading a huge file. The read is then capped at
    // one byte over the limit, so a file that grew in between still shows up as too large.
    if (file.size() > kMaxPresetBytes)
        return tooLarge();
    const QByteArray data = file.read(kMaxPresetBytes + 1);
    if (data.size() > kMaxPresetBytes)
        return tooLarge();
    QString why;
    if (readPresetXml(QString::fromUtf8(data), parameters, changed, &why))
        return true;
    // Tested before the parser's reason, because empty text is also malformed XML and would get a
    // less helpful message.
    if (data.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    if (why.isEmpty())
        return refuse(QStringLiteral("it is no preset of this version"));
    // The parser's reasons are sentence endings: "not valid XML: …" follows "it is", and "more
    // than 256 language entries" follows "it holds".
    return refuse((why.startsWith(QLatin1String("not valid")) ? QStringLiteral("it is ")
                                                              : QStringLiteral("it holds ")) +
                  why);
}

void installPresetReaders() {
    // Both names are overloaded, and the casts select the forms with three arguments.
    setPresetReaders(static_cast<bool (*)(const QString&, ParameterMap&, bool&)>(&readPresetFile),
                     static_cast<bool (*)(const QString&, ParameterMap&, bool&)>(&readPresetXml));
    // Reads the whole file into a map that is then thrown away. An empty answer means the file was
    // accepted.
    setPresetFileRefusal([](const QString& path) {
        ParameterMap parameters;
        bool changed = false;
        QString error;
        return readPresetFile(path, parameters, changed, &error) ? QString() : error;
    });
}

} // namespace lustrane
