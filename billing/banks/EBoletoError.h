#pragma once
// The general failure of the slip component; what() is the Portuguese message in UTF-8.

#include <QString>

#include <stdexcept>

class EBoletoError : public std::runtime_error {
public:
    explicit EBoletoError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};
