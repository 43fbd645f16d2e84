/*
 * Builds six Shadow designs, three shadows that drop close to the shape and three thrown behind
 * it, and registers the function that returns them. The placement is packed into one text value,
 * and blur, fading, colour and opacity are separate settings. The first three entries write their
 * codes as four-letter literals and the last three use the ShadowFilter constants, which is why
 * this file also includes the filter's header.
 */
#include "FactoryPresetDesignKit.h"

#include "effects/shadow/ShadowFilter.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> shadowDesigns() {
    // The placement text has 17 fields split by bars: a leading 1 for the dropped shadows or 0 for
    // the thrown ones, eight lengths, four plain numbers and four zeros. Neighbouring string
    // literals are joined with nothing between them, so the bar closing each line is needed;
    // without it two fields would merge. In the thrown shadows the first and third plain numbers
    // carry the side: 0.55 and 0.6 go right, -0.55 and -0.6 left. The three dropped shadows share
    // one placement and differ in blur, opacity and, for Blue Dusk Shadow, colour.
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
        {QStringLiteral("Shadow"),
         "Hard Cut-Out Shadow",
         "A crisp, dark shadow close behind the shape, as of paper cut-outs.",
         ShadowFilter::kCode,
         {{ShadowFilter::kInPreview,
           QStringLiteral("1|1.5 1179869540|1.5 1179869540|1.5 1179869540|1.5 1179869540|"
                          "1.5 1179869540|1.5 1179869540|1.5 1179869540|1.5 1179869540|"
                          "0.0848329|1.86|0.12987|1.86441|0|0|0|0")},
          {ShadowFilter::kOverallBlur, size(1)},
          {ShadowFilter::kOpacity, 90}}},
        {QStringLiteral("Shadow"),
         "Blue Dusk Shadow",
         "A soft, deep blue shadow dropped below the shape.",
         ShadowFilter::kCode,
         {{ShadowFilter::kInPreview,
           QStringLiteral("1|1.5 1179869540|1.5 1179869540|1.5 1179869540|1.5 1179869540|"
                          "1.5 1179869540|1.5 1179869540|1.5 1179869540|1.5 1179869540|"
                          "0.0848329|1.86|0.12987|1.86441|0|0|0|0")},
          {ShadowFilter::kOverallBlur, size(10)},
          {ShadowFilter::kColor, color(20, 36, 110)},
          {ShadowFilter::kOpacity, 75}}},
        {QStringLiteral("Shadow"),
         "Morning Shadow to the Left",
         "A long shadow thrown behind the shape and to the left, blurring as it goes.",
         ShadowFilter::kCode,
         {{ShadowFilter::kInPreview,
           QStringLiteral("0|2 1179869540|1 1179869540|2 1179869540|1 1179869540|2 1179869540|"
                          "1 1179869540|2 1179869540|1 1179869540|-0.55|-0.45|-0.6|-0.45|0|0|0|0")},
          {ShadowFilter::kPerspectiveBlur, size(30)},
          {ShadowFilter::kFadeOut, 60},
          {ShadowFilter::kOpacity, 70}}},
    };
}

// The object is const but still needed for its constructor's effect, even though nothing in this
// file reads it.
const FactoryPresetRegistration shadowRegistration(&shadowDesigns);

} // namespace
} // namespace lustrane::test::designkit
