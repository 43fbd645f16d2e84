#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace lustrane {

// An image file could not be read or written; message() says why, for the
// user. What IImageIO implementations throw for read, format and write errors
// (the application's image files turn their own exception into this one).
class ImageFileError : public std::exception {
public:
    // The kind of a read that stopped because the run was cancelled: not a fault of the file.
    static constexpr int kCancelled = -1;

    explicit ImageFileError(const QString& message, int kind = 0)
        : m_message(message), m_kind(kind), m_what(message.toUtf8()) {}

    QString message() const { return m_message; }
    int kind() const { return m_kind; }
    const char* what() const noexcept override { return m_what.constData(); }

    // Whether a stored error is a read stopped by a cancelled run.
    static bool isCancelledRead(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const ImageFileError& e) {
            return e.kind() == kCancelled;
        } catch (...) {
            return false;
        }
    }

private:
    QString m_message;
    int m_kind;
    QByteArray m_what;
};

} // namespace lustrane
