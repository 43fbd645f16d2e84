#pragma once

#include <QString>

namespace lustrane {

// The product's names, translated in the context "BaseGraphicsApplication" so
// that the application object and the filter model show the same texts.
namespace ProductNames {
QString productName();           // "Lustrane", untranslated
QString productNameTranslated(); // the same, translated
QString applicationTitle();      // "Lustrane 7"
QString factoryDefaultName();    // "Factory Default", translated
QString formerCompanyName();     // "Vantroke", used in folder paths
// The title of our message boxes: the product's name, the same in every language. The assertion
// box and the Flickr sign-in failure box take the program's name instead, the browser step's none.
QString messageBoxTitle();
} // namespace ProductNames

} // namespace lustrane
