#pragma once
// What every part of the Pix client shares: its exceptions, the kinds of Pix key and their
// detection, the environments of a provider and the text rules of the BR Code.

#include <QString>

#include <stdexcept>

// The Pix client's failures; what() is the Portuguese message in UTF-8. className() is the name
// the log writes in front of the message.
class EPixException : public std::runtime_error {
public:
    explicit EPixException(const QString &message);
    virtual ~EPixException() = default;
    QString message() const { return QString::fromUtf8(what()); }
    virtual QString className() const { return QStringLiteral("EPixException"); }
};

// An HTTP exchange failed or a provider lacks an operation.
class EPixHttpException : public EPixException {
public:
    using EPixException::EPixException;
    QString className() const override { return QStringLiteral("EPixHttpException"); }
};

// A provider's own settings are incomplete.
class EPSPException : public EPixException {
public:
    using EPixException::EPixException;
    QString className() const override { return QStringLiteral("EPSPException"); }
};

enum class TPIXTipoChave : int { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

enum class TPixCDAmbienteLoc : int { ambTeste = 0, ambProducao = 1, ambPreProducao = 2 };

enum class TPIXAPIVersion : int { ver262 };

// The kind of a Pix key: CPF or CNPJ with valid check digits, "+55" and a mobile number, an
// e-mail address, a random key (UUID); tchNenhuma for anything else. The key is taken as given:
// the caller trims it.
TPIXTipoChave DetectarTipoChave(const QString &chave);

bool ValidarCPF(const QString &digitos);  // 11 digits with valid check digits
bool ValidarCNPJ(const QString &digitos); // 14 digits with valid check digits

// Accented Latin letters to their plain letters; any other character outside printable ASCII,
// except backspace, line feed and carriage return, becomes a blank.
QString RemoverAcentosPix(const QString &texto);

// Digits only.
QString SomenteDigitos(const QString &texto);
