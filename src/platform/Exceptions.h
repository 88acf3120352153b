#pragma once
// Exceptions that carry a user-readable message, in the manner of the original class library:
// EIniFileException for a settings file that cannot be written, EConvertError for stored text that
// is not the number it should be. what() gives the message in UTF-8.
#include <QString>

#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};
