#pragma once

#include "app/codecs/ImageFileInfo.h"
#include "image/PixelFormat.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lustrane {

// The 16-bit TIFF a picture was read from, beside the write of its render. The model holds half
// the file's levels (0..32768 against 0..65535), so a plain rescale moves most samples by one
// level: where the picture still holds what the file gave, the file's own sample is written
// instead, and a sample the effect did not change comes back as it was. Its rows are read from
// the file as the write reaches them, a strip at a time, never the whole picture.
class KeptFileSamples {
public:
    // For a write laid out as info says from a buffer of bufferFormat: null unless both are
    // 16-bit, grey or RGB, and original is a readable TIFF of the same size and colour model.
    static std::unique_ptr<KeptFileSamples> open(const QString& original, const ImageFileInfo& info,
                                                 const PixelFormat& bufferFormat);
    ~KeptFileSamples();

    // stored is row y as it is to be written (the file's scale and layout), made from model (the
    // buffer's row, on the model's scale): the samples that model holds as the file gave them
    // become the file's. May run on several threads at once. A file that fails to read now
    // leaves the rows as they are.
    void keep(std::int32_t y, const std::uint16_t* model, std::uint16_t* stored);

private:
    struct Source;
    struct Cursor;
    KeptFileSamples(std::unique_ptr<Source> source, const ImageFileInfo& info,
                    const PixelFormat& bufferFormat);
    Cursor* take(std::int32_t y);
    void give(Cursor* cursor);

    std::unique_ptr<Source> m_source;
    std::int32_t m_width = 0;
    int m_bufferColours = 3, m_bufferChannels = 3;
    int m_storedColours = 3, m_storedChannels = 3;
    int m_fileChannels = 3;
    bool m_alpha = false; // the buffer, the write and the file all have alpha

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Cursor>> m_cursors;
    bool m_failed = false;
};

} // namespace lustrane
