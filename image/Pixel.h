#pragma once

#include "image/PixelFormat.h"
#include "image/SampleTraits.h"

#include <cassert>

namespace lustrane {

// One pixel in a given format: either a value (samples in its own storage) or,
// as an iterator's current pixel, a window onto a pixel inside an image.
template <class T> class Pixel {
public:
    static constexpr int kMaxSamples = 6;

    PixelFormat format;
    T storage[kMaxSamples];
    T* samples;

    Pixel() : Pixel(PixelFormat::rgb()) {}
    explicit Pixel(const PixelFormat& f) : format(f.normalized()), storage(), samples(storage) {
        assert(format.totalChannels <= kMaxSamples);
    }
    // A copy is always a value, even of a pixel that refers into an image.
    Pixel(const Pixel& other) : format(other.format), storage(), samples(storage) {
        // The bound tells the compiler, too, that the copy stays inside storage.
        const int n = format.totalChannels < kMaxSamples ? format.totalChannels : kMaxSamples;
        for (int i = 0; i < n; ++i)
            storage[i] = other.samples[i];
    }
    // Copies the format, then the samples through both pointers: assigning to an
    // iterator's current pixel writes into the image.
    Pixel& operator=(const Pixel& other) {
        if (this == &other)
            return *this;
        format = other.format;
        for (int i = 0; i < format.totalChannels; ++i)
            samples[i] = other.samples[i];
        return *this;
    }

    // Points this pixel at samples inside an image (or back at its own storage with nullptr).
    void attach(T* p) { samples = p ? p : storage; }
    bool isValue() const { return samples == storage; }

    T& operator[](int i) { return samples[i]; }
    const T& operator[](int i) const { return samples[i]; }

    T* colorSamples() { return samples + format.colourStart(); }
    const T* colorSamples() const { return samples + format.colourStart(); }
    T* alphaSample() { return samples + format.alphaIndex(); }
    const T* alphaSample() const { return samples + format.alphaIndex(); }

    void setColorSamples(T v) {
        T* c = colorSamples();
        for (int i = 0; i < format.colourChannels; ++i)
            c[i] = v;
    }
    void fill(T v) {
        for (int i = 0; i < format.totalChannels; ++i)
            samples[i] = v;
    }
    // Alpha to full scale; nothing without alpha.
    void setOpaque() {
        if (format.hasAlpha)
            *alphaSample() = SampleTraits<T>::full;
    }

    // Every sample, alpha included, divided by full scale into a pixel of this layout.
    void toDouble(Pixel<double>& out) const {
        out.format = format;
        const double full = SampleTraits<T>::full;
        for (int i = 0; i < format.totalChannels; ++i)
            out.samples[i] = samples[i] / full;
    }
    Pixel<double> toDouble() const {
        Pixel<double> out(format);
        toDouble(out);
        return out;
    }

    // out = a + w × (b − a) for every sample, alpha included; out takes a's layout and may be a
    // or b.
    static void lerp(Pixel& out, double w, const Pixel& a, const Pixel& b) {
        static_assert(!SampleTraits<T>::isInteger, "a blend of real samples");
        out.format = a.format;
        for (int i = 0; i < a.format.totalChannels; ++i)
            out.samples[i] = a.samples[i] + w * (b.samples[i] - a.samples[i]);
    }
};

} // namespace lustrane
