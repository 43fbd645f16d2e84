#pragma once

#include <QString>

namespace lustrane {

// The product version of this build: four dot-separated numbers, a blank and the build
// number ("7.0.0.0 1234"); "?.?.?" when the build did not say.
QString productVersionString();

// The text of a version as the build gives it; "?.?.?" unless it is four numbers, or
// four numbers, a blank and a build number.
QString productVersionFrom(const char* buildText);

} // namespace lustrane
