#pragma once
// Bank rules found by name. Each bank unit registers a class "TbsBanco" + code with its six
// operations under their names; the slip core builds the class name from a bank code, finds
// the class, finds the operation by name and calls it. A missing class or operation gives the
// caller's own message.

#include "billing/banks/CampoCurto.h"
#include "billing/banks/EBoletoError.h"

#include <QHash>
#include <QString>

#include <array>
#include <variant>

class TbsCobranca;
class TbsTitulo;

namespace billing {

using GetNomeBancoOp = QString (*)();
using CalcularDigitoNossoNumeroOp = QString (*)(const TbsTitulo &ATitulo);
// The free field is short: it is handed back on the stack.
using GetCampoLivreCodigoBarraOp = CampoCurto (*)(const TbsTitulo &ATitulo);
using FormatarBoletoOp = void (*)(const TbsTitulo &ATitulo, QString &AAgenciaCodigoCedente,
    QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);
using GerarRemessaOp = bool (*)(TbsCobranca &ACobranca, QStringList &Remessa);
using LerRetornoOp = bool (*)(TbsCobranca &ACobranca, QStringList &Retorno);

// One operation of a bank class. The two file operations share a signature and are told apart
// by their names.
using BankOperation = std::variant<GetNomeBancoOp, CalcularDigitoNossoNumeroOp,
    GetCampoLivreCodigoBarraOp, FormatarBoletoOp, GerarRemessaOp>;

// The operations by name, in a fixed order: a class resolves them once, when it is registered,
// so that the slips' calls need no look-up by name.
enum class BankOp {
    GetNomeBanco,
    CalcularDigitoNossoNumero,
    GetCampoLivreCodigoBarra,
    FormatarBoleto,
    GerarRemessa,
    LerRetorno,
};
inline constexpr int kBankOpCount = 6;
QString bankOpName(BankOp op);

struct BankClass {
    QString name;
    QHash<QString, BankOperation> operations;
    // `operations` resolved by registerBankClass, indexed by BankOp (an absent one holds a null
    // GetNomeBancoOp).
    std::array<BankOperation, kBankOpCount> resolved {};

    // The operation of that name and signature, or nullptr.
    template<typename Op> Op find(const QString &operation) const
    {
        const auto it = operations.constFind(operation);
        if (it == operations.cend()) return nullptr;
        const Op *op = std::get_if<Op>(&*it);
        return op ? *op : nullptr;
    }
    // The same, resolved at registration.
    template<typename Op> Op find(BankOp operation) const
    {
        const Op *op = std::get_if<Op>(&resolved[static_cast<std::size_t>(operation)]);
        return op ? *op : nullptr;
    }
};

// A class with the operations of bank rules written as static members of T; an operation that T
// does not have is left out, and its callers then give their "operation" message.
template<typename T> BankClass bankClassOf(const QString &name)
{
    BankClass c { name, {} };
    if constexpr (requires { &T::GetNomeBanco; })
        c.operations.insert(QStringLiteral("GetNomeBanco"), GetNomeBancoOp(&T::GetNomeBanco));
    if constexpr (requires { &T::CalcularDigitoNossoNumero; })
        c.operations.insert(QStringLiteral("CalcularDigitoNossoNumero"),
            CalcularDigitoNossoNumeroOp(&T::CalcularDigitoNossoNumero));
    if constexpr (requires { &T::GetCampoLivreCodigoBarra; })
        c.operations.insert(QStringLiteral("GetCampoLivreCodigoBarra"),
            GetCampoLivreCodigoBarraOp(&T::GetCampoLivreCodigoBarra));
    if constexpr (requires { &T::FormatarBoleto; })
        c.operations.insert(QStringLiteral("FormatarBoleto"), FormatarBoletoOp(&T::FormatarBoleto));
    if constexpr (requires { &T::GerarRemessa; })
        c.operations.insert(QStringLiteral("GerarRemessa"), GerarRemessaOp(&T::GerarRemessa));
    if constexpr (requires { &T::LerRetorno; })
        c.operations.insert(QStringLiteral("LerRetorno"), LerRetornoOp(&T::LerRetorno));
    return c;
}

// Adds or replaces a class (a class found before stays where it is). Called while the library
// loads, before any lookup.
void registerBankClass(BankClass c);
// nullptr for a name that is not registered.
const BankClass *findBankClass(const QString &name);
// The class "TbsBanco" + code; a code of three digits is found in a table without building the
// name.
const BankClass *findBankClassOfCode(QStringView code);
// Names in registration order.
QStringList registeredBankClasses();

// The lookup every caller shares: class "TbsBanco" + lookupCode, then the operation; a missing
// class raises classMessage, a missing operation operationMessage, each with %1 = the code shown.
template<typename Op>
Op bankOperation(QStringView lookupCode, QStringView shownCode, BankOp operation,
    const char16_t *classMessage, const char16_t *operationMessage)
{
    const BankClass *c = findBankClassOfCode(lookupCode);
    if (!c) throw EBoletoError(QStringView(classMessage).toString().arg(shownCode));
    Op op = c->find<Op>(operation);
    if (!op) throw EBoletoError(QStringView(operationMessage).toString().arg(shownCode));
    return op;
}

} // namespace billing

// Registers the rules of every bank the component serves, in a fixed order. The library's
// start-up calls it once; calling it again changes nothing.
void RegisterBancos();
