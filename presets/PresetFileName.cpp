/*
 * Builds the path a preset is stored under, from its category and name and the folders above it.
 */
#include "presets/PresetFileName.h"

#include "filter/SettingsFolders.h"

namespace lustrane {

QString escapePresetName(const QString& name) {
    // The rows run in order and no later row matches a code already put in, since codes hold only
    // "-" and digits. So "a:b  c" becomes "a-2-b_c".
    static const struct {
        const char* from;
        const char* to;
    } codes[] = {{"\\", "-1-"}, {":", "-2-"}, {"<", "-3-"},  {">", "-4-"},  {"/", "-5-"}, {"|", "-6-"},
                 {"\"", "-7-"}, {"*", "-8-"}, {"?", "-9-"}, {"'", "-10-"}, {"  ", "_"}};
    QString escaped = name;
    for (const auto& c : codes)
        escaped.replace(QLatin1String(c.from), QLatin1String(c.to));
    return escaped;
}

QString presetFilePath(const QString& category, const QString& name, const QString& root, const QString& folder,
                       const QString& subFolder, bool recentlyUsed) {
    QString path = root + "/" + folder + "/";
    if (!subFolder.isEmpty() && subFolder != folder)
        path += subFolder + "/";
    if (recentlyUsed)
        path += QStringLiteral("Recently Used/");
    return path + escapePresetFileName(category, name);
}

} // namespace lustrane
