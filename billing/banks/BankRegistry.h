#pragma once
// Bank rules found by name. Each row of the bank table (Bancos.h) is registered as a class
// "TbsBanco" + code with its six operations under their names; the slip core builds the class
// name from a bank code, finds the class, finds the operation by name and calls it. A missing
// class or operation gives the caller's own message.

#include "billing/banks/Bancos.h"
#include "billing/banks/CampoCurto.h"
#include "billing/banks/EBoletoError.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <variant>

class TbsCobranca;
class TbsTitulo;

namespace billing {

// The name and the two file operations are the bank's row bound to what the row names (its
// name, its files' layout); the rules are plain functions of the slip.
using GetNomeBancoOp = std::function<QString()>;
using GerarRemessaOp = std::function<bool(TbsCobranca &ACobranca, QStringList &Remessa)>;
using LerRetornoOp = std::function<bool(TbsCobranca &ACobranca, QStringList &Retorno)>;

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
    // The row the class was made of (bankClassOf); none for a class registered by hand.
    const Banco *banco = nullptr;
    // `operations` resolved by registerBankClass, indexed by BankOp (an absent one holds an
    // empty GetNomeBancoOp).
    std::array<BankOperation, kBankOpCount> resolved {};

    // The operation of that name and signature, or an empty one.
    template<typename Op> Op find(const QString &operation) const
    {
        const auto it = operations.constFind(operation);
        if (it == operations.cend()) return Op();
        const Op *op = std::get_if<Op>(&*it);
        return op ? *op : Op();
    }
    // The same, resolved at registration.
    template<typename Op> Op find(BankOp operation) const
    {
        const Op *op = std::get_if<Op>(&resolved[static_cast<std::size_t>(operation)]);
        return op ? *op : Op();
    }
};

// The class of a bank's row: "TbsBanco" + its code, its name, rules and files.
BankClass bankClassOf(const Banco &banco);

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
// class raises classMessage, a missing operation operationMessage, each with %1 = the code
// shown, which `shownCode()` gives only then.
template<typename Op, typename Shown>
Op bankOperationNaming(QStringView lookupCode, Shown shownCode, BankOp operation,
    const char16_t *classMessage, const char16_t *operationMessage)
{
    const BankClass *c = findBankClassOfCode(lookupCode);
    if (!c) throw EBoletoError(QStringView(classMessage).toString().arg(shownCode()));
    Op op = c->find<Op>(operation);
    if (!op) throw EBoletoError(QStringView(operationMessage).toString().arg(shownCode()));
    return op;
}
template<typename Op>
Op bankOperation(QStringView lookupCode, QStringView shownCode, BankOp operation,
    const char16_t *classMessage, const char16_t *operationMessage)
{
    return bankOperationNaming<Op>(
        lookupCode, [shownCode] { return shownCode; }, operation, classMessage, operationMessage);
}
// The same, the code shown as codigoMostrado shows it.
template<typename Op>
Op bankOperation(QStringView lookupCode, BankOp operation, const char16_t *classMessage,
    const char16_t *operationMessage)
{
    return bankOperationNaming<Op>(
        lookupCode, [lookupCode] { return codigoMostrado(lookupCode); }, operation, classMessage,
        operationMessage);
}

} // namespace billing

// Registers a class for every row of the bank table, in its order. The library's start-up calls
// it once; calling it again changes nothing.
void RegisterBancos();
