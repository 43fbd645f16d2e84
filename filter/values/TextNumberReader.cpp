/*
 * Cuts text into words at white space and turns each into a bounded integer. The typed readers
 * hand their range to readInteger, which stores 0 before anything can fail, so they can ignore its
 * verdict. A failure is sticky: later typed reads give 0 and no longer move through the text.
 */
#include "filter/values/TextNumberReader.h"

namespace lustrane {

QString TextNumberReader::nextWord() {
    const int n = m_text.size();
    while (m_pos < n && m_text.at(m_pos).isSpace())
        ++m_pos;
    const int start = m_pos;
    while (m_pos < n && !m_text.at(m_pos).isSpace())
        ++m_pos;
    return m_text.mid(start, m_pos - start);
}

bool TextNumberReader::readInteger(qint64 minimum, qint64 maximum, qint64& value) {
    value = 0;
    if (m_failed)
        return false;
    const QString word = nextWord();
    if (word.isEmpty()) {
        m_failed = true;
        return false;
    }
    bool ok = false;
    const qint64 parsed = word.toLongLong(&ok, 10);
    if (!ok || parsed < minimum || parsed > maximum) {
        m_failed = true;
        return false;
    }
    value = parsed;
    return true;
}

std::int32_t TextNumberReader::readInt32() {
    qint64 value;
    readInteger(INT32_MIN, INT32_MAX, value);
    return static_cast<std::int32_t>(value);
}

std::uint32_t TextNumberReader::readUInt32() {
    qint64 value;
    readInteger(0, UINT32_MAX, value);
    return static_cast<std::uint32_t>(value);
}

std::uint16_t TextNumberReader::readUInt16() {
    qint64 value;
    // Both -1 and 65535 pass and give 0xffff, while 65536 fails rather than wrapping to 0.
    readInteger(INT16_MIN, UINT16_MAX, value);
    return static_cast<std::uint16_t>(value & 0xffff);
}

} // namespace lustrane
