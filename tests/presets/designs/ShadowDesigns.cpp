#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    return {
        {QStringLiteral("Shadow"),
         "Soft Drop Shadow",
         "The shape lifted a little off the picture, with a soft shadow below and to the right.",
         fourCC("lusH"),
         {{fourCC("SHip"), QStringLiteral("1|1.5 1179869540|1.5 1179869540|1.5 1179869540|1.5 1179869540|"
                                          "1.5 1179869540|1.5 1179869540|1.5 1179869540|1.5 1179869540|"
                                          "0.0848329|1.86|0.12987|1.86441|0|0|0|0")},
          {fourCC("PSob"), size(12)},
          {fourCC("sdwO"), 70}}},
        {QStringLiteral("Shadow"),
         "Long Evening Shadow",
         "A long shadow thrown behind the shape and to the right, fading and blurring with distance.",
         fourCC("lusH"),
         {{fourCC("SHip"),
           QStringLiteral("0|2 1179869540|1 1179869540|2 1179869540|1 1179869540|2 1179869540|"
                          "1 1179869540|2 1179869540|1 1179869540|0.55|-0.45|0.6|-0.45|0|0|0|0")},
          {fourCC("PSpb"), size(25)},
          {fourCC("PSfo"), 70},
          {fourCC("sdwO"), 75}}},
        {QStringLiteral("Shadow"),
         "Colour Echo",
         "A faded echo of the shape's own colours thrown behind it and to the left.",
         fourCC("lusH"),
         {{fourCC("SHip"),
           QStringLiteral("0|2 1179869540|1 1179869540|2 1179869540|1 1179869540|2 1179869540|"
                          "1 1179869540|2 1179869540|1 1179869540|-0.25|-0.35|-0.2|-0.35|0|0|0|0")},
          {fourCC("PSrs"), true},
          {fourCC("PSpb"), size(15)},
          {fourCC("PSfo"), 60},
          {fourCC("sdwO"), 50}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
