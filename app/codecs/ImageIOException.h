#pragma once

#include <QString>

#include <stdexcept>

namespace lustrane {

// A failure to read or write an image file. The message names the file.
class ImageIOException : public std::runtime_error {
public:
    enum class Kind {
        OpenFailed,        // the file cannot be opened or created
        CorruptData,       // truncated, malformed or inconsistent content
        UnsupportedFormat, // a valid file in a layout this program does not handle
        TooLarge,          // the image would need more memory than allowed
        WriteFailed,       // encoding, writing or replacing the target failed
        Cancelled,         // the reader was asked to stop before the picture was whole
    };

    ImageIOException(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace lustrane
