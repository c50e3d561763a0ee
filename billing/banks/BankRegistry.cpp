/*
 * Turns each row of the bank table into a class of named operations and finds it again by name or
 * by code. Registration resolves the operations, stores the class in the hash and, for a
 * three-digit code, puts its address in a flat table. Both look-ups therefore reach the same
 * object, and registration has to come before them.
 */
#include "billing/banks/BankRegistry.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace billing {
namespace {

struct Registry {
    // Each class in a place of its own, so that a pointer to it survives later registrations.
    QHash<QString, std::shared_ptr<BankClass>> classes;
    QStringList order;
};

// The classes "TbsBanco" + three digits by number: zeros before the first registration, so every
// barcode's look-up reads it with no guard of a function's static.
constinit std::array<const BankClass *, 1000> gPorCodigo {};

constexpr QStringView kPrefixo = u"TbsBanco";

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

QString bankOpName(BankOp op)
{
    // Indexed by BankOp, so the names must stay in the enum's order.
    static const QString kNomes[kBankOpCount]
        = { QStringLiteral("GetNomeBanco"), QStringLiteral("CalcularDigitoNossoNumero"),
              QStringLiteral("GetCampoLivreCodigoBarra"), QStringLiteral("FormatarBoleto"),
              QStringLiteral("GerarRemessa"), QStringLiteral("LerRetorno") };
    return kNomes[static_cast<int>(op)];
}

BankClass bankClassOf(const Banco &banco)
{
    // The lambdas below keep this pointer, so a temporary Banco passed in would leave them
    // dangling.
    const Banco *b = &banco; // a row of the table: it lives as long as the process
    BankClass c { kPrefixo + b->Codigo(), {}, b };
    const auto add = [&c](BankOp op, BankOperation f) { c.operations.insert(bankOpName(op), f); };
    add(BankOp::GetNomeBanco, GetNomeBancoOp([b] { return b->Nome(); }));
    add(BankOp::CalcularDigitoNossoNumero, b->regras.CalcularDigitoNossoNumero);
    add(BankOp::GetCampoLivreCodigoBarra, b->regras.GetCampoLivreCodigoBarra);
    add(BankOp::FormatarBoleto, b->regras.FormatarBoleto);
    add(BankOp::GerarRemessa, GerarRemessaOp([b](TbsCobranca &cobranca, QStringList &remessa) {
        return b->arquivos.GerarRemessa(*b, cobranca, remessa);
    }));
    add(BankOp::LerRetorno, LerRetornoOp([b](TbsCobranca &cobranca, QStringList &retorno) {
        return LerRetornoDasLinhas(*b, cobranca, retorno);
    }));
    return c;
}

void registerBankClass(BankClass c)
{
    for (int i = 0; i < kBankOpCount; ++i) {
        const auto it = c.operations.constFind(bankOpName(static_cast<BankOp>(i)));
        c.resolved[static_cast<std::size_t>(i)] = it == c.operations.cend() ? BankOperation() : *it;
    }
    Registry &r = registry();
    // A new name gets a null pointer here, which is how a first registration is told from a
    // replacement. Replacing assigns into the existing object, so its address and its place in the
    // order stay.
    std::shared_ptr<BankClass> &place = r.classes[c.name];
    if (place) {
        *place = std::move(c);
    } else {
        // The name is copied before c is moved from.
        r.order << c.name;
        place = std::make_shared<BankClass>(std::move(c));
    }
    // TbsBanco341 leaves 341 and fills slot 341; a name with any other ending is reachable through
    // the hash alone.
    if (QStringView(place->name).startsWith(kPrefixo)) {
        const int n = numeroDoCodigo(QStringView(place->name).mid(kPrefixo.size()));
        if (n >= 0) gPorCodigo[static_cast<std::size_t>(n)] = place.get();
    }
}

const BankClass *findBankClass(const QString &name)
{
    const Registry &r = registry();
    const auto it = r.classes.constFind(name);
    return it == r.classes.cend() ? nullptr : it->get();
}

const BankClass *findBankClassOfCode(QStringView code)
{
    const int n = numeroDoCodigo(code);
    // A null slot is a final answer, since registerBankClass fills the slot of every three-digit
    // class.
    if (n >= 0) return gPorCodigo[static_cast<std::size_t>(n)];
    QString name = kPrefixo.toString();
    name += code;
    return findBankClass(name);
}

QStringList registeredBankClasses()
{
    return registry().order;
}

} // namespace billing

void RegisterBancos()
{
    for (const billing::Banco &b : billing::bancos())
        billing::registerBankClass(billing::bankClassOf(b));
}
