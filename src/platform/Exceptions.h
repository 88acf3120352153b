#pragma once
// Exceptions that carry a message meant for the person using the program, shown as it is in the
// error boxes: EIniFileException for a settings file that cannot be written, EConvertError for
// stored text that is not the number it should be. what() gives the message in UTF-8.
#include <QString>

#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};
