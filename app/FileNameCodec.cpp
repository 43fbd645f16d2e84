/*
 * Converts file names between bytes and QString so that names which are not valid UTF-8 come back
 * byte for byte. EscapingUtf8Codec decodes valid sequences normally and keeps a stray byte as a
 * lone low surrogate, which encoding turns back into that byte. installFileNameCodec() makes it
 * the locale codec and should run before names are converted, since earlier ones went through the
 * former codec. Decoded names may therefore hold lone surrogates, and fileNameForDisplay() makes a
 * copy without them.
 */
#include "app/FileNameCodec.h"

#include <QString>
#include <QTextCodec>

namespace lustrane {

namespace {

// Byte 0xE9 is held as U+DCE9. Bytes below 0x80 are valid on their own, so escapes run from U+DC80
// to U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at p (at most `available` bytes), 0 when
// it is not valid, or -1 when it is a valid start cut off by the end.
int sequenceLength(const unsigned char* p, int available) {
    const unsigned char c = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out: they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        else if (c == 0xED)
            high = 0x9F; // encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90; // overlong
        else if (c == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // Bytes that are present are checked before the end is reported: E2 82 at the end gives -1,
    // but E0 80 gives 0, since 80 is below A0.
    for (int i = 1; i < length; ++i) {
        if (i >= available)
            return -1;
        const unsigned char next = p[i];
        if (i == 1 ? (next < low || next > high) : !isContinuation(next))
            return 0;
    }
    return length;
}

char32_t decode(const unsigned char* p, int length) {
    if (length == 1)
        return p[0];
    // The mask keeps the payload bits of the lead byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t value = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3F);
    return value;
}

void append(QString& out, char32_t value) {
    if (value < 0x10000) {
        out.append(QChar(char16_t(value)));
    } else {
        out.append(QChar(QChar::highSurrogate(value)));
        out.append(QChar(QChar::lowSurrogate(value)));
    }
}

// The caller must keep surrogates out; they would become three bytes that sequenceLength()
// rejects.
void appendUtf8(QByteArray& out, char32_t value) {
    if (value < 0x80) {
        out.append(char(value));
    } else if (value < 0x800) {
        out.append(char(0xC0 | (value >> 6)));
        out.append(char(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.append(char(0xE0 | (value >> 12)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    } else {
        out.append(char(0xF0 | (value >> 18)));
        out.append(char(0x80 | ((value >> 12) & 0x3F)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    }
}

class EscapingUtf8Codec : public QTextCodec {
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 with escaped bytes"); }
    // Not an IANA number: nothing should find this codec by number.
    int mibEnum() const override { return -106; }

protected:
    // A cut-off sequence at the end of one chunk waits in the state for the next.
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override {
        QByteArray bytes;
        if (state && state->remainingChars > 0) {
            for (int i = 0; i < state->remainingChars; ++i)
                bytes.append(char(state->state_data[i]));
            state->remainingChars = 0;
        }
        bytes.append(in, length);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const int size = bytes.size();
        QString out;
        out.reserve(size);
        for (int i = 0; i < size;) {
            const int n = sequenceLength(p + i, size - i);
            if (n > 0) {
                append(out, decode(p + i, n));
                i += n;
            } else if (n < 0 && state) {
                // At most three bytes wait here, since a cut-off sequence is shorter than the
                // longest one, four bytes.
                state->remainingChars = size - i;
                for (int k = 0; k < state->remainingChars; ++k)
                    state->state_data[k] = p[i + k];
                break;
            } else {
                // Steps over one byte only, so that the next is judged afresh: C3 41 gives U+DCC3
                // and "A". Without a state, a cut-off tail also ends up here, byte by byte.
                out.append(QChar(char16_t(kEscapeBase + p[i])));
                ++i;
            }
        }
        return out;
    }

    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override {
        QByteArray out;
        out.reserve(length * 3);
        int i = 0;
        char16_t pendingHigh = 0;
        if (state && state->remainingChars > 0) {
            pendingHigh = char16_t(state->state_data[0]);
            state->remainingChars = 0;
        }
        const auto unmappable = [&] {
            out.append('?');
            if (state)
                ++state->invalidChars;
        };
        // Runs once more past the end while a high surrogate is pending, to put it in the state or
        // replace it with "?".
        for (; i < length || pendingHigh; ++i) {
            if (pendingHigh) {
                if (i < length && in[i].isLowSurrogate()) {
                    appendUtf8(out, QChar::surrogateToUcs4(pendingHigh, in[i].unicode()));
                    pendingHigh = 0;
                    continue;
                }
                if (i >= length && state) { // the pair may end in the next chunk
                    state->remainingChars = 1;
                    state->state_data[0] = pendingHigh;
                    break;
                }
                // The lone high surrogate becomes "?", but the unit at i has not been used yet and
                // is still encoded below.
                unmappable();
                pendingHigh = 0;
                if (i >= length)
                    break;
            }
            const char16_t c = in[i].unicode();
            // Only escapes for 0x80 to 0xFF become raw bytes again; another lone low surrogate,
            // such as U+DC41, gives "?" and not "A".
            if (QChar::isHighSurrogate(c))
                pendingHigh = c;
            else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
                out.append(char(c - kEscapeBase));
            else if (QChar::isLowSurrogate(c))
                unmappable();
            else
                appendUtf8(out, c);
        }
        return out;
    }
};

} // namespace

// There is one instance, so installFileNameCodec() can recognise it by address.
QTextCodec* escapingUtf8Codec() {
    // Qt keeps every codec made and deletes them at exit.
    static QTextCodec* const codec = new EscapingUtf8Codec;
    return codec;
}

// For showing only: the replacement character loses the escaped byte, so a changed name no longer
// leads to its file. Proper pairs are stepped over whole and stay as they are.
QString fileNameForDisplay(const QString& name) {
    QString shown = name;
    for (int i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

bool installFileNameCodec() {
    QTextCodec* current = QTextCodec::codecForLocale();
    const int mib = current ? current->mibEnum() : 0;
    // Other encodings keep their codec, and the answer is false. A second call also lands here,
    // because our own number is -106, and returns true.
    if (mib != 106 && mib != 3) // UTF-8, US-ASCII
        return current == escapingUtf8Codec();
    QTextCodec::setCodecForLocale(escapingUtf8Codec());
    return true;
}

} // namespace lustrane
