#pragma once

#include <QString>

#include <cstdint>

namespace lustrane {

// Reads blank-separated decimal integers like a formatted stream: a missing
// number reads as 0, and once a field is not a number (or out of range) every
// later read gives 0 as well.
class TextNumberReader {
public:
    explicit TextNumberReader(const QString& text) : m_text(text) {}

    QString nextWord();
    std::int32_t readInt32();
    std::uint32_t readUInt32();
    // A 16-bit field, accepted signed or unsigned.
    std::uint16_t readUInt16();

    bool failed() const { return m_failed; }

private:
    bool readInteger(qint64 minimum, qint64 maximum, qint64& value);

    QString m_text;
    int m_pos = 0;
    bool m_failed = false;
};

} // namespace lustrane
