#include "uninstaller/BuildSettings.h"
#include "uninstaller/LocalizedStrings.h"
#include "uninstaller/WebPage.h"

#include <gtest/gtest.h>
