/*
 * Turns colours into text and back, and brings components into the range of their space. Reading
 * picks the space from the first word and then takes as many numbers as that space uses, without
 * checking their ranges. Clamping is a separate step for the caller, and it sees components as
 * signed values, just as the text shows them.
 */
#include "filter/values/VTColorText.h"

#include <algorithm>
#include <cstdint>

namespace lustrane {

namespace {

// Indexed by the space code, so the order must follow VTColor::Space.
const char* const kPrefixes[] = {"RGB:", "HSB:", "CMYK:", "Lab:", "Gray:"};

bool isBlank(QChar c) {
    return c.isSpace();
}

// Stream-like integer reads: blanks skipped, an optional sign, digits. The first read
// that finds no number fails, and every read after it too.
class ComponentReader {
public:
    explicit ComponentReader(const QString& text, int pos) : m_text(text), m_pos(pos) {}

    std::uint16_t next() {
        if (m_failed)
            return 0;
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
        int p = m_pos;
        bool negative = false;
        if (p < m_text.size() && (m_text[p] == QLatin1Char('-') || m_text[p] == QLatin1Char('+'))) {
            negative = m_text[p] == QLatin1Char('-');
            ++p;
        }
        // A number beyond the 16-bit range saturates there: keeping its low bits would turn
        // 65535 into -1 and 65792 into 256, a plausible colour from a garbled one.
        constexpr std::int64_t kLimit = 32768;
        std::int64_t magnitude = 0;
        int digits = 0;
        while (p < m_text.size() && m_text[p] >= QLatin1Char('0') && m_text[p] <= QLatin1Char('9')) {
            // Capping at each digit keeps a number of any length from overflowing: 70000 reaches
            // 7000, then stops at 32768.
            magnitude = std::min<std::int64_t>(kLimit, magnitude * 10 + (m_text[p].unicode() - '0'));
            ++p;
            ++digits;
        }
        if (digits == 0) {
            m_failed = true;
            return 0;
        }
        // The next read starts right behind the last digit, so "12-5" gives 12 and then -5, while
        // "12,5" gives 12 and then fails at the comma.
        m_pos = p;
        // The magnitude 32768 is only reachable with a minus sign: -40000 becomes -32768, 40000
        // becomes 32767.
        const std::int64_t value = negative ? -magnitude : std::min<std::int64_t>(magnitude, kLimit - 1);
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    }

private:
    // Held by reference, so the text must outlive the reader.
    const QString& m_text;
    int m_pos;
    bool m_failed = false;
};

int clampInt(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

} // namespace

QString colorToString(const VTColor& color) {
    QString text;
    if (color.space >= 0 && color.space <= 4)
        text = QLatin1String(kPrefixes[color.space]) + QLatin1Char(' ');
    // An unknown space counts three components, so its text is three bare numbers, which
    // colorFromString ignores for want of a prefix.
    const int count = color.componentCount();
    for (int k = 0; k < count; ++k)
        text += QString::number(colorComponent(color, k)) + QLatin1Char(' ');
    return text;
}

void colorFromString(VTColor& color, const QString& text) {
    if (text.isEmpty())
        return;
    int pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const int start = pos;
    while (pos < text.size() && !isBlank(text[pos]))
        ++pos;
    // The prefix must stand as a word of its own: "RGB:300" matches nothing and leaves the colour
    // unchanged.
    const QString word = text.mid(start, pos - start);
    int space = -1;
    for (int s = 0; s < 5; ++s)
        if (word == QLatin1String(kPrefixes[s]))
            space = s;
    if (space < 0)
        return;
    // Set before componentCount is asked, since the count depends on the new space.
    color.space = space;
    ComponentReader reader(text, pos);
    const int count = color.componentCount();
    for (int k = 0; k < count; ++k)
        color.components[k] = reader.next();
}

void clampColorToSpace(VTColor& color) {
    auto set = [&](int k, int lo, int hi) {
        // The signed reading matters here: the pattern 65531 is -5 and clamps to 0, where an
        // unsigned reading would give 255.
        color.components[k] = static_cast<std::uint16_t>(clampInt(colorComponent(color, k), lo, hi));
    };
    switch (color.space) {
    case VTColor::RGB:
    case VTColor::Lab:
        set(0, 0, 255);
        set(1, 0, 255);
        set(2, 0, 255);
        color.components[3] = 0;
        break;
    case VTColor::HSB:
        set(0, 0, 359);
        set(1, 0, 255);
        set(2, 0, 255);
        color.components[3] = 0;
        break;
    case VTColor::CMYK:
        for (int k = 0; k < 4; ++k)
            set(k, 0, 255);
        break;
    case VTColor::Gray:
        set(0, 0, 255);
        color.components[1] = color.components[2] = color.components[3] = 0;
        break;
    default:
        color = VTColor();
        break;
    }
}

} // namespace lustrane
