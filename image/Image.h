#pragma once

#include "image/Pixel.h"
#include "image/PixelFormat.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "image/geometry/Rect.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace lustrane {

// A PixelFormat in front of a VTImageBuffer of T samples. Bounds are document
// (or reduced-level) coordinates and need not start at 0. Held by shared pointer.
template <class T> class Image {
public:
    using Sample = T;

    // Pixel iterators (defined in image/ImageIterators.h).
    class IteratorInterface;
    class ConstIteratorInterface;
    class LeftToRightTopToBottomIterator;
    class LeftToRightTopToBottomConstIterator;
    class TopToBottomLeftToRightIterator;

    PixelFormat format;
    VTImageBuffer buffer;
    std::int32_t pixelStride;
    std::int32_t rowStride;
    std::int32_t rowPlusPixelStride;

    // Owning image over rect; samples are not initialised. Throws BadAllocation.
    Image(const PixelFormat& f, const Rect& rect)
        : format(f.normalized()), buffer(rect, sizeof(T), format.totalChannels) {
        takeStrides();
    }
    // Non-owning view over an existing buffer (a received pixel block).
    Image(const PixelFormat& f, const VTImageBuffer& b)
        : format(f.normalized()), buffer(b.data, b.rowBytes, b.bounds, b.elementSize, b.channels) {
        takeStrides();
    }
    // Non-owning view of image over rect, which must lie inside image's bounds.
    Image(const Image& image, const Rect& rect)
        : format(image.format.normalized()), buffer(viewData(image, rect), image.buffer.rowBytes, rect,
                                                    image.buffer.elementSize, image.buffer.channels) {
        takeStrides();
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const Rect& bounds() const { return buffer.bounds; }
    std::int32_t width() const { return buffer.bounds.width(); }
    std::int32_t height() const { return buffer.bounds.height(); }
    bool ownsData() const { return buffer.ownsData; }

    // First sample of the pixel (bounds.left, bounds.top).
    T* data() { return reinterpret_cast<T*>(buffer.data); }
    const T* data() const { return reinterpret_cast<const T*>(buffer.data); }

    // The pixel (bounds.left, y), for row loops.
    T* rowPtr(std::int32_t y) {
        assert(y >= buffer.bounds.top && y < buffer.bounds.bottom);
        return reinterpret_cast<T*>(buffer.data +
                                    static_cast<std::ptrdiff_t>(y - buffer.bounds.top) * buffer.rowBytes);
    }
    const T* rowPtr(std::int32_t y) const { return const_cast<Image*>(this)->rowPtr(y); }

    T* pixelPtr(std::int32_t x, std::int32_t y) {
        assert(x >= buffer.bounds.left && x < buffer.bounds.right);
        return rowPtr(y) + static_cast<std::ptrdiff_t>(x - buffer.bounds.left) * pixelStride;
    }
    const T* pixelPtr(std::int32_t x, std::int32_t y) const {
        return const_cast<Image*>(this)->pixelPtr(x, y);
    }

    // A zeroed pixel value of this image's format.
    Pixel<T> makePixel() const { return Pixel<T>(format); }
    // A copy of the pixel (x, y).
    Pixel<T> pixelAt(std::int32_t x, std::int32_t y) const {
        Pixel<T> p(format);
        const T* s = pixelPtr(x, y);
        for (int c = 0; c < format.totalChannels; ++c)
            p.samples[c] = s[c];
        return p;
    }

    // A non-owning view over rect; this image must outlive it.
    std::shared_ptr<Image> subImage(const Rect& rect) const { return std::make_shared<Image>(*this, rect); }

    // Copies the intersection of both bounds from source at equal coordinates.
    void copyOverlapFrom(const Image& source);
    // Every sample of every pixel of rect (clipped to the bounds) set to value.
    void fillRect(T value, const Rect& rect);
    // Every pixel of rect (clipped) takes the pixel's colour samples, and its
    // alpha when both formats have one.
    void fillRectWithPixel(const Pixel<T>& pixel, const Rect& rect);
    void fillWithPixel(const Pixel<T>& pixel) { fillRectWithPixel(pixel, bounds()); }

private:
    // Each of count pixels of word type W at row: (pixel & keep) | set.
    template <class W>
    static void fillMaskedWords(T* row, std::int32_t count, const uchar* keep, const T* set) {
        W k;
        W v;
        std::memcpy(&k, keep, sizeof(W));
        std::memcpy(&v, set, sizeof(W));
        uchar* p = reinterpret_cast<uchar*>(row);
        for (std::int32_t x = 0; x < count; ++x, p += sizeof(W)) {
            W word;
            std::memcpy(&word, p, sizeof(W));
            word = (word & k) | v;
            std::memcpy(p, &word, sizeof(W));
        }
    }
    static uchar* viewData(const Image& image, const Rect& rect) {
        assert(rect.isInside(image.bounds()));
        if (rect.isEmpty())
            return image.buffer.data;
        return image.buffer.pixelAddress(rect.left, rect.top);
    }
    void takeStrides() {
        pixelStride = buffer.pixelStride;
        rowStride = buffer.rowStride;
        rowPlusPixelStride = buffer.rowPlusPixelStride;
    }
};

// A one-channel image (format {666, 1, false, 1, 1, 1}) of masks, fields and
// records, with the value that reads outside the bounds yield.
template <class T> class SingleChannelImage : public Image<T> {
public:
    // Iterators over samples (defined in image/ImageIterators.h).
    class IteratorInterface;
    class ConstIteratorInterface;
    class LeftToRightTopToBottomIterator;
    class LeftToRightTopToBottomConstIterator;
    class TopToBottomLeftToRightIterator;

    T outsideValue{};

    // Owning; samples are not initialised. Throws BadAllocation.
    explicit SingleChannelImage(const Rect& rect) : Image<T>(PixelFormat::singleChannel(), rect) {}
    // Non-owning view over an existing one-channel buffer.
    explicit SingleChannelImage(const VTImageBuffer& b) : Image<T>(PixelFormat::singleChannel(), b) {}
    // Non-owning view of image over rect; keeps image's outside value.
    SingleChannelImage(const SingleChannelImage& image, const Rect& rect)
        : Image<T>(image, rect), outsideValue(image.outsideValue) {}

    std::shared_ptr<SingleChannelImage> subImage(const Rect& rect) const {
        return std::make_shared<SingleChannelImage>(*this, rect);
    }

    T* rowPtr(std::int32_t y) { return Image<T>::rowPtr(y); }
    const T* rowPtr(std::int32_t y) const { return Image<T>::rowPtr(y); }
    T& at(std::int32_t x, std::int32_t y) { return *this->pixelPtr(x, y); }
    const T& at(std::int32_t x, std::int32_t y) const { return *this->pixelPtr(x, y); }

    // The sample at p, or outsideValue outside the bounds.
    T valueAt(const IntPoint& p) const { return this->bounds().contains(p) ? at(p.x, p.y) : outsideValue; }

    // Central differences at p, neighbours off the bounds read as outsideValue: each difference
    // taken in T (in int for integer samples), then widened and halved.
    DoublePoint gradientAtDouble(const IntPoint& p) const {
        using D = std::conditional_t<std::is_integral<T>::value, int, T>;
        const D dx = D(valueAt(IntPoint{p.x + 1, p.y})) - D(valueAt(IntPoint{p.x - 1, p.y}));
        const D dy = D(valueAt(IntPoint{p.x, p.y + 1})) - D(valueAt(IntPoint{p.x, p.y - 1}));
        return DoublePoint{0.5 * static_cast<double>(dx), 0.5 * static_cast<double>(dy)};
    }

    void fill(T value) { this->fillRect(value, this->bounds()); }
};

template <class T> void Image<T>::copyOverlapFrom(const Image& source) {
    const Rect r = Rect::intersected(bounds(), source.bounds());
    if (r.isEmpty())
        return;
    const PixelFormat& df = format;
    const PixelFormat& sf = source.format;
    const std::int32_t w = r.width();
    const std::int32_t dStep = pixelStride;
    const std::int32_t sStep = source.pixelStride;

    if (PixelFormat::isCompatible(df, sf)) {
        if (df.hasAlpha && sf.hasAlpha && (df.alphaLast != 0) != (sf.alphaLast != 0)) {
            const int dc = df.colourStart(), sc = sf.colourStart();
            const int da = df.alphaIndex(), sa = sf.alphaIndex();
            const int n = df.colourChannels;
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                T* d = pixelPtr(r.left, y);
                const T* s = source.pixelPtr(r.left, y);
                for (std::int32_t x = 0; x < w; ++x, d += dStep, s += sStep) {
                    for (int c = 0; c < n; ++c)
                        d[dc + c] = s[sc + c];
                    d[da] = s[sa];
                }
            }
        } else {
            const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(df.totalChannels) * w;
            for (std::int32_t y = r.top; y < r.bottom; ++y)
                std::memmove(pixelPtr(r.left, y), source.pixelPtr(r.left, y), bytes);
        }
        return;
    }

    // Formats differ in mode or alpha: colour samples only, both stored first.
    const int n = df.colourChannels;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        T* d = pixelPtr(r.left, y);
        const T* s = source.pixelPtr(r.left, y);
        for (std::int32_t x = 0; x < w; ++x, d += dStep, s += sStep)
            for (int c = 0; c < n; ++c)
                d[c] = s[c];
    }
}

template <class T> void Image<T>::fillRect(T value, const Rect& rect) {
    const Rect r = Rect::intersected(rect, bounds());
    if (r.isEmpty())
        return;
    const std::size_t count = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(pixelStride);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(pixelPtr(r.left, y), count, value);
}

template <class T> void Image<T>::fillRectWithPixel(const Pixel<T>& pixel, const Rect& rect) {
    const Rect r = Rect::intersected(rect, bounds());
    if (r.isEmpty())
        return;
    const int n = std::min(format.colourChannels, pixel.format.colourChannels);
    const int dc = format.colourStart();
    const T* colour = pixel.colorSamples();
    const bool alpha = format.hasAlpha && pixel.format.hasAlpha;
    const int da = format.alphaIndex();
    const T alphaValue = alpha ? *pixel.alphaSample() : T();
    const std::int32_t w = r.width();
    // A pixel of 4 or 8 bytes is one word: the kept samples masked, the written ones or-ed in, a loop
    // the compiler vectorises.
    const std::size_t pixelBytes = static_cast<std::size_t>(pixelStride) * sizeof(T);
    if (pixelBytes == 4 || pixelBytes == 8) {
        uchar keep[8];
        T set[8 / sizeof(T)] = {};
        std::memset(keep, 0xFF, sizeof keep);
        for (int c = 0; c < n; ++c) {
            std::memset(keep + (dc + c) * sizeof(T), 0, sizeof(T));
            set[dc + c] = colour[c];
        }
        if (alpha) {
            std::memset(keep + da * sizeof(T), 0, sizeof(T));
            set[da] = alphaValue;
        }
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            if (pixelBytes == 4)
                fillMaskedWords<std::uint32_t>(pixelPtr(r.left, y), w, keep, set);
            else
                fillMaskedWords<std::uint64_t>(pixelPtr(r.left, y), w, keep, set);
        }
        return;
    }
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        T* d = pixelPtr(r.left, y);
        for (std::int32_t x = 0; x < w; ++x, d += pixelStride) {
            for (int c = 0; c < n; ++c)
                d[dc + c] = colour[c];
            if (alpha)
                d[da] = alphaValue;
        }
    }
}

// Destroys an image of any element type (pixels freed only when owned).
template <class I> void deleteImage(I* image) {
    delete image;
}

template <class T> using ImagePtr = std::shared_ptr<Image<T>>;
template <class T> using SingleChannelImagePtr = std::shared_ptr<SingleChannelImage<T>>;

using Image8 = Image<uchar>;
using Image16 = Image<ushort>;
using ImageFloat = Image<float>;
using ImageDouble = Image<double>;
using Image8Ptr = ImagePtr<uchar>;
using Image16Ptr = ImagePtr<ushort>;
using ImageFloatPtr = ImagePtr<float>;
using ImageDoublePtr = ImagePtr<double>;

using Mask8 = SingleChannelImage<uchar>;
using Mask16 = SingleChannelImage<ushort>;
using FieldFloat = SingleChannelImage<float>;
using FieldDouble = SingleChannelImage<double>;
using Mask8Ptr = SingleChannelImagePtr<uchar>;
using Mask16Ptr = SingleChannelImagePtr<ushort>;
using FieldFloatPtr = SingleChannelImagePtr<float>;
using FieldDoublePtr = SingleChannelImagePtr<double>;

} // namespace lustrane

// The nested iterator classes, so that Image.h alone is enough to walk an image.
#include "image/ImageIterators.h"
