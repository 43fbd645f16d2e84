/*
 * Converts one four-component colour between RGB and the space a code names, with closed formulas
 * for HSB, CMYK and grey and LittleCMS for Lab. The two public functions are switches over that
 * code; their Lab cases share one pair of transforms, made on first use and unchanged afterwards,
 * and fall back to a grey when a transform could not be made. A code without a case returns false
 * and leaves the output untouched.
 */
#include "app/codecs/LocalColorConversion.h"

#include <QColor>

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

int clamp8(int v) {
    return std::min(255, std::max(0, v));
}
// Reads the 16 bits as signed, so 65506 is -30, which clamp8() then brings to 0 rather than 255.
int signedComponent(std::uint16_t c) {
    return static_cast<std::int16_t>(c);
}

// sRGB and Lab transforms, made once; without the 1-pixel cache a transform may run on
// several threads at once.
class LabTransforms {
public:
    // The profiles may be closed as soon as the transforms exist. If either profile fails, both
    // handles stay null and run() returns false.
    LabTransforms() {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (lab && srgb) {
            m_toRgb = cmsCreateTransform(lab, TYPE_Lab_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE);
            m_fromRgb = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_RELATIVE_COLORIMETRIC,
                                           cmsFLAGS_NOCACHE);
        }
        if (lab)
            cmsCloseProfile(lab);
        if (srgb)
            cmsCloseProfile(srgb);
    }
    ~LabTransforms() {
        if (m_toRgb)
            cmsDeleteTransform(m_toRgb);
        if (m_fromRgb)
            cmsDeleteTransform(m_fromRgb);
    }
    LabTransforms(const LabTransforms&) = delete;
    LabTransforms& operator=(const LabTransforms&) = delete;

    bool run(bool toRgb, const std::uint16_t* in, std::uint16_t* out) const {
        cmsHTRANSFORM t = toRgb ? m_toRgb : m_fromRgb;
        if (!t)
            return false;
        unsigned char src[3], dst[3];
        // Both pixel types are three bytes wide, so the components are brought to 0..255 first;
        // the fourth takes no part and is set to 0.
        for (int i = 0; i < 3; ++i)
            src[i] = static_cast<unsigned char>(clamp8(signedComponent(in[i])));
        cmsDoTransform(t, src, dst, 1);
        for (int i = 0; i < 3; ++i)
            out[i] = dst[i];
        out[3] = 0;
        return true;
    }

private:
    cmsHTRANSFORM m_toRgb = nullptr;
    cmsHTRANSFORM m_fromRgb = nullptr;
};

const LabTransforms& labTransforms() {
    static const LabTransforms transforms;
    return transforms;
}

} // namespace

bool localColorToRgb(int space, const std::uint16_t* in, std::uint16_t* rgb) {
    switch (space) {
    case 0:
        std::copy(in, in + 4, rgb);
        return true;
    case 1: {
        // Brings a hue of any sign into 0..359, the range fromHsv() takes: -30 becomes 330, and
        // 360 becomes 0.
        const int h = ((signedComponent(in[0]) % 360) + 360) % 360;
        const QColor c = QColor::fromHsv(h, clamp8(signedComponent(in[1])), clamp8(signedComponent(in[2])));
        rgb[0] = std::uint16_t(c.red());
        rgb[1] = std::uint16_t(c.green());
        rgb[2] = std::uint16_t(c.blue());
        rgb[3] = 0;
        return true;
    }
    case 2: {
        // The host's CMYK formula of this adapter: each value (255 - v) / 255, truncated.
        const double k = (255.0 - in[3]) / 255.0;
        // With C = 100 and K = 55, red is 155 / 255 * 200 / 255 * 255 = 121.57, kept as 121.
        for (int i = 0; i < 3; ++i)
            rgb[i] = std::uint16_t(std::max(0.0, (255.0 - in[i]) / 255.0 * k * 255.0));
        rgb[3] = 255;
        return true;
    }
    case 3:
        if (labTransforms().run(true, in, rgb))
            return true;
        // Where the transforms could not be made, the lightness is read as a grey.
        [[fallthrough]];
    case 4:
        rgb[0] = rgb[1] = rgb[2] = std::uint16_t(clamp8(signedComponent(in[0])));
        rgb[3] = 0;
        return true;
    default:
        return false;
    }
}

bool localColorFromRgb(int space, const std::uint16_t* rgb, std::uint16_t* out) {
    const int r = clamp8(signedComponent(rgb[0])), g = clamp8(signedComponent(rgb[1])),
              b = clamp8(signedComponent(rgb[2]));
    switch (space) {
    case 0:
        std::copy(rgb, rgb + 4, out);
        return true;
    case 1: {
        int h = 0, s = 0, v = 0;
        QColor(r, g, b).getHsv(&h, &s, &v);
        out[0] = std::uint16_t(std::max(0, h)); // a grey has no hue: 0
        out[1] = std::uint16_t(s);
        out[2] = std::uint16_t(v);
        out[3] = 0;
        return true;
    }
    case 2: {
        // The inverse of the CMYK formula above: K from the brightest channel.
        const int top = std::max(r, std::max(g, b));
        out[3] = std::uint16_t(255 - top);
        // For RGB 200, 100, 50 the top is 200, so K is 55 and C, M, Y are 0, 128 (127.5 rounded)
        // and 191. Black has a top of 0 and takes 0 for all three, which avoids the division.
        for (int i = 0; i < 3; ++i) {
            const int c = i == 0 ? r : i == 1 ? g : b;
            out[i] = std::uint16_t(top == 0 ? 0 : clamp8(int(std::lround(255.0 - 255.0 * c / top))));
        }
        return true;
    }
    case 3:
        if (labTransforms().run(false, rgb, out))
            return true;
        // Adding 1 before dividing by 3 rounds to nearest: a sum of 32 gives 11, and 31 gives 10.
        // An a and b of 128 are neutral in 8-bit Lab.
        out[0] = std::uint16_t((r + g + b + 1) / 3);
        out[1] = out[2] = 128;
        out[3] = 0;
        return true;
    case 4:
        out[0] = out[1] = out[2] = out[3] = std::uint16_t((int(rgb[0]) + int(rgb[1]) + int(rgb[2]) + 1) / 3);
        return true;
    default:
        return false;
    }
}

} // namespace lustrane
