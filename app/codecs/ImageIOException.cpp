/*
 * Builds the exception, handing the message to std::runtime_error as UTF-8 too.
 */
#include "app/codecs/ImageIOException.h"

namespace lustrane {

ImageIOException::ImageIOException(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}

} // namespace lustrane
