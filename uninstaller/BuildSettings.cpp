/*
 * Returns three texts fixed at build time, each from a macro the build may define, or else from
 * the default given here.
 */
#include "uninstaller/BuildSettings.h"

#ifndef LUSTRANE_DISTRIBUTION_LOCALE
#define LUSTRANE_DISTRIBUTION_LOCALE ""
#endif
#ifndef LUSTRANE_STANDALONE_PRODUCTS
#define LUSTRANE_STANDALONE_PRODUCTS "lustrane7"
#endif
#ifndef LUSTRANE_WEB_ADDRESS_HOST
#define LUSTRANE_WEB_ADDRESS_HOST "www.vantroke.cn"
#endif

const char* distributionLocale() {
    return LUSTRANE_DISTRIBUTION_LOCALE;
}
const char* standaloneProducts() {
    return LUSTRANE_STANDALONE_PRODUCTS;
}
const char* webAddressHost() {
    return LUSTRANE_WEB_ADDRESS_HOST;
}
