/*
 * Checks the version text compiled into the program against one fixed pattern and puts a
 * placeholder in place of whatever does not match, a missing text included.
 */
#include "app/ProductVersion.h"

#include <QRegularExpression>

namespace lustrane {

QString productVersionFrom(const char* buildText) {
    // Null becomes an empty string, which the pattern refuses.
    const QString text = buildText ? QString::fromLatin1(buildText) : QString();
    static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+( \\d+)?$"));
    return form.match(text).hasMatch() ? text : QStringLiteral("?.?.?");
}

QString productVersionString() {
#ifdef LUSTRANE_PRODUCT_VERSION
    return productVersionFrom(LUSTRANE_PRODUCT_VERSION);
#else
    return productVersionFrom(nullptr);
#endif
}

} // namespace lustrane
