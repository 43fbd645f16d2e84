#pragma once

#include "image/VTResult.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QString>

#include <exception>

namespace lustrane {

// A preview failure as the user reads it: only -1 and -108 have texts. The code
// itself is not kept.
class PreviewErrorException : public std::exception {
public:
    PreviewErrorException() = default;
    explicit PreviewErrorException(VTResult code) {
        if (code == kResultOutOfMemory)
            m_message = QCoreApplication::translate(
                "QObject", "The filter ran out of available memory while rendering the preview image.");
        else if (code == kResultFailed)
            m_message =
                QCoreApplication::translate("QObject", "A general error occurred during previewing.  "
                                                       "Restarting the application may fix the problem.");
    }

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "preview error"; }

private:
    QString m_message;
};

} // namespace lustrane

Q_DECLARE_METATYPE(lustrane::PreviewErrorException)
