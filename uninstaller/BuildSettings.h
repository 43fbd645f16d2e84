#pragma once

// Settings fixed when the uninstaller is built (BuildSettings.cpp is compiled
// into each program with its own values).

// "zh_CN" selects the Chinese table and the closing web page; empty by default.
const char* distributionLocale();
// Product names separated by ";" whose programs must not run during removal.
const char* standaloneProducts();
// Host of the regional web site whose page the zh_CN build opens at the end.
const char* webAddressHost();
