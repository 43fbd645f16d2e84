/*
 * Supplies the product's names, some fixed and some looked up in Qt's translations at each call.
 */
#include "filter/ProductNames.h"

#include <QCoreApplication>

namespace lustrane {

namespace {
const char* const kContext = "BaseGraphicsApplication";
// QT_TRANSLATE_NOOP only marks the literal for extraction; the lookup happens in translate(), so
// the context written here must match kContext.
const char* const kProductName = QT_TRANSLATE_NOOP("BaseGraphicsApplication", "Lustrane");
const char* const kFactoryDefault = QT_TRANSLATE_NOOP("BaseGraphicsApplication", "Factory Default");
} // namespace

namespace ProductNames {
QString productName() {
    return QString::fromLatin1(kProductName);
}
QString productNameTranslated() {
    return QCoreApplication::translate(kContext, kProductName);
}
// Also part of the settings folder path, so changing this text changes that folder.
QString applicationTitle() {
    return productName() + QStringLiteral(" 7");
}
QString factoryDefaultName() {
    return QCoreApplication::translate(kContext, kFactoryDefault);
}
QString messageBoxTitle() {
    return productName();
}
QString formerCompanyName() {
    return QStringLiteral("Vantroke");
}
} // namespace ProductNames

} // namespace lustrane
