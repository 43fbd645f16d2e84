#pragma once

#include "image/Pixel.h"

#include <cstdint>
#include <map>

namespace lustrane {

// n samples from one pixel to another. Unrolled for the usual counts: a copy loop of a run-time
// length becomes a library call per pixel.
template <class T> inline void copySamples(const T* from, T* to, int n) {
    if (n == 3) {
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
    } else if (n == 4) {
        to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = from[3];
    } else {
        for (int k = 0; k < n; ++k)
            to[k] = from[k];
    }
}

// What a stone looks like: its varied colour, where its texture is read and which way the
// texture runs. A function of the stone's id alone, so a stone looks the same in every part.
template <class T> struct StoneRecord {
    Pixel<T> pixel;
    double offsetX = 0.0; // texture displacement, render pixels
    double offsetY = 0.0;
    double sine = 0.0; // of the texture's rotation
    double cosine = 1.0;

    explicit StoneRecord(const PixelFormat& format) : pixel(format) {}
};

// Fills a record whose pixel holds the stone colour: offset within (0, spreadX) × (0, spreadY),
// a rotation, and the colour shifted in value, hue and saturation by up to variation percent.
template <class T>
void makeStoneRecord(std::int32_t id, double variation, double spreadX, double spreadY,
                     StoneRecord<T>& record);

// One task's records by stone id, made on first use. The stone last asked for is kept at hand,
// as neighbouring pixels mostly share one.
template <class T> class StoneCache {
public:
    StoneCache(const Pixel<T>& stone, double variation, double spreadX, double spreadY)
        : m_stone(stone), m_variation(variation), m_spreadX(spreadX), m_spreadY(spreadY) {}

    const StoneRecord<T>& record(std::int32_t id) {
        if (m_last && m_lastId == id)
            return *m_last;
        auto found = m_records.find(id);
        if (found == m_records.end()) {
            StoneRecord<T> made(m_stone.format);
            made.pixel = m_stone;
            makeStoneRecord(id, m_variation, m_spreadX, m_spreadY, made);
            found = m_records.emplace(id, made).first;
        }
        m_lastId = id;
        m_last = &found->second;
        return *m_last;
    }
    std::size_t size() const { return m_records.size(); }

private:
    Pixel<T> m_stone;
    double m_variation, m_spreadX, m_spreadY;
    std::map<std::int32_t, StoneRecord<T>> m_records;
    std::int32_t m_lastId = 0;
    const StoneRecord<T>* m_last = nullptr;
};

extern template void makeStoneRecord<uchar>(std::int32_t, double, double, double, StoneRecord<uchar>&);
extern template void makeStoneRecord<ushort>(std::int32_t, double, double, double, StoneRecord<ushort>&);

} // namespace lustrane
