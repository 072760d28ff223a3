/*
 * Colour and gray pictures take separate paths, but both open the embedded profile, check that its
 * colour space fits the pixel layout, build a perceptual transform to LittleCMS's built-in sRGB
 * and run it row by row. The colour path overwrites the image it is given, the gray path fills a
 * new one. Every check comes before the first pixel is written, so a refusal leaves the caller's
 * image unchanged.
 */
#include "platform/imageio/SrgbConversion.h"

#include <lcms2.h>
#include <memory>

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// LittleCMS reports through one process-wide handler; a profile that fails is reported
// by our result, so its messages are not printed.
void quietErrors(cmsContext, cmsUInt32Number, const char*)
{
}

// Null when LittleCMS cannot parse the bytes. The local static sets the handler once, before the
// first parse, even when several threads arrive together.
Profile openProfile(const QByteArray& icc)
{
    static const bool silenced = [] {
        cmsSetLogErrorHandler(quietErrors);
        return true;
    }();
    (void)silenced;
    return Profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// Whether the profile is sRGB itself, so that the conversion can be skipped.
bool isSrgb(cmsHPROFILE profile)
{
    wchar_t name[64] = {};
    if (cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", name, 64) == 0)
        return false;
    std::wstring n(name);
    return n == L"sRGB IEC61966-2.1" || n == L"sRGB IEC61966-2-1 black scaled" || n == L"sRGB built-in";
}

} // namespace

bool SrgbConversion::convertInPlace(QImage& image, const QByteArray& iccProfile)
{
    if (iccProfile.isEmpty())
        return true;
    if (image.format() != QImage::Format_RGBX8888 && image.format() != QImage::Format_RGBA8888)
        return false;
    Profile source = openProfile(iccProfile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return false;
    if (isSrgb(source.get()))
        return true;
    Profile srgb(cmsCreate_sRGBProfile());
    Transform transform(cmsCreateTransform(
        source.get(), TYPE_RGBA_8, srgb.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    if (!transform)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        // Source and target may be the same row because both sides use four bytes per pixel. The
        // copy-alpha flag carries the fourth byte through, which the transform would otherwise not
        // write.
        cmsDoTransform(transform.get(), row, row, cmsUInt32Number(image.width()));
    }
    return true;
}

QImage SrgbConversion::convertGray(const QImage& gray, const QByteArray& iccProfile)
{
    if (gray.format() != QImage::Format_Grayscale8)
        return {};
    Profile source = openProfile(iccProfile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigGrayData)
        return {};
    Profile srgb(cmsCreate_sRGBProfile());
    Transform transform(
        cmsCreateTransform(source.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, 0));
    if (!transform)
        return {};
    QImage out(gray.size(), QImage::Format_RGBX8888);
    if (out.isNull())
        return {};
    // Gray rows are padded to a multiple of four bytes (5 pixels take 8), so the picture cannot be
    // converted as one run.
    for (int y = 0; y < gray.height(); ++y) {
        uchar* row = out.scanLine(y);
        cmsDoTransform(transform.get(), gray.constScanLine(y), row, cmsUInt32Number(gray.width()));
        // This transform leaves the fourth byte unwritten and a new QImage is uninitialised, while
        // RGBX8888 requires 255 there.
        for (int x = 0; x < gray.width(); ++x)
            row[4 * x + 3] = 255;
    }
    return out;
}
