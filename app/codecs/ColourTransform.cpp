/*
 * Builds LittleCMS transforms between an embedded CMYK profile and the built-in sRGB one, and
 * checks the colour model of a profile. create() opens both profiles, picks source and destination
 * by the direction and hands the transform to an object that frees it; apply() then runs it over
 * packed pixels. A null from create() means that there is no transform, so callers need another
 * way to convert.
 */
#include "app/codecs/ColourTransform.h"

#include "image/PixelFormat.h"

#include <lcms2.h>

namespace lustrane {

namespace {

struct ProfileHolder {
    // May be null. The holder closes the handle in its destructor, so it must not be copied.
    cmsHPROFILE p;
    ~ProfileHolder() {
        if (p)
            cmsCloseProfile(p);
    }
};

cmsUInt32Number formatFor(bool cmyk, int bits, bool alpha) {
    const cmsUInt32Number bytes = bits == 16 ? 2 : 1;
    return cmyk ? (COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | BYTES_SH(bytes) | EXTRA_SH(alpha ? 1 : 0))
                : (COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | BYTES_SH(bytes) | EXTRA_SH(alpha ? 1 : 0));
}

// Null for anything shorter than an ICC header or not a readable profile.
cmsHPROFILE openProfile(const QByteArray& profile) {
    if (profile.size() < 128)
        return nullptr;
    return cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
}

} // namespace

bool ColourTransform::isProfileOf(const QByteArray& profile, int mode) {
    ProfileHolder h{openProfile(profile)};
    if (!h.p)
        return false;
    const cmsColorSpaceSignature s = cmsGetColorSpace(h.p);
    switch (mode) {
    case PixelFormat::kModeRGB:
        return s == cmsSigRgbData;
    case PixelFormat::kModeCMYK:
        return s == cmsSigCmykData;
    case PixelFormat::kModeGray:
        return s == cmsSigGrayData;
    default:
        return false;
    }
}

std::unique_ptr<ColourTransform> ColourTransform::create(const QByteArray& cmykProfile, Direction direction,
                                                         int bitsPerSample, bool alpha) {
    // One parse of the profile serves both the check and the transform.
    ProfileHolder cmyk{openProfile(cmykProfile)};
    if (!cmyk.p || cmsGetColorSpace(cmyk.p) != cmsSigCmykData)
        return nullptr;
    ProfileHolder srgb{cmsCreate_sRGBProfile()};
    if (!srgb.p)
        return nullptr;
    const bool toRgb = direction == Direction::CmykToRgb;
    // The two formatFor calls take opposite flags, so one side is CMYK and the other RGB.
    // LittleCMS leaves extra channels alone unless told to copy alpha. The finished transform no
    // longer needs the profiles, which close on return.
    cmsHTRANSFORM t = cmsCreateTransform(toRgb ? cmyk.p : srgb.p, formatFor(toRgb, bitsPerSample, alpha),
                                         toRgb ? srgb.p : cmyk.p, formatFor(!toRgb, bitsPerSample, alpha),
                                         INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    if (!t)
        return nullptr;
    return std::unique_ptr<ColourTransform>(new ColourTransform(t));
}

ColourTransform::~ColourTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_handle)); }

// The count is in pixels, not bytes: from 16-bit CMYK with alpha to RGB, each takes 10 bytes in
// and 8 out.
void ColourTransform::apply(const void* in, void* out, std::int32_t pixels) const {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_handle), in, out, cmsUInt32Number(pixels));
}

} // namespace lustrane
