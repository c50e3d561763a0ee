// The slip model, its copies and list, and the bank registry.
#include "tests/billing/SlipCase.h"

#include <gtest/gtest.h>

namespace {

// Checks how a slip starts out, cuts and copies its values, how the slip list owns and finds
// slips, and how a bank code leads to a registered class and its operations. The registry is
// shared by the tests of one process, so those that look up banks call ensureBancos() first, and a
// class one test adds stays visible to the others. Expected failures are compared by their exact
// message text, accents included. The kBanks table drives both the registration order test and the
// per-bank checks.
TEST(TbsTitulo, NewSlipDefaults)
{
    const TbsTitulo t;
    EXPECT_EQ(t.EspecieDocumento, TEspecieDocumento::edRecibo);
    EXPECT_EQ(t.AceiteDocumento, TAceiteDocumento::adNao);
    EXPECT_EQ(t.EmissaoBoleto, TEmissaoBoleto::ebClienteEmite);
    EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRemessaRegistrar);
    EXPECT_EQ(t.ImprimeComprovanteEntrega, TImprimeComprovanteEntrega::aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro, TImprimeFichaRegistro::tNao);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    EXPECT_EQ(t.LocalPagamento, u"PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"_s);
    EXPECT_EQ(t.DataVencimento, 0);
    EXPECT_EQ(t.ValorDocumento, Currency());
    EXPECT_EQ(t.EmissaoQrCode().Gerar, 0);
    EXPECT_EQ(TbsCobranca().LayoutArquivo, TLayoutArquivo::laCNAB400);
    EXPECT_EQ(TbsCobranca().TipoMovimento, TTipoMovimento::tmRetorno);
    // The casts pin the numeric values, so renumbering either enumeration fails here even though
    // code that uses the names would still compile.
    EXPECT_EQ(static_cast<int>(TTipoOcorrencia::toRetornoOutrasOcorrencias), 70);
    EXPECT_EQ(static_cast<int>(TEspecieDocumento::edWarrant), 30);
}

// Both fields keep their leading characters and drop the excess without raising: "SPX" becomes
// "SP", and the nine digits 013101009 lose the last one to give 01310100.
TEST(TbsEndereco, StateAndPostalCodeAreCut)
{
    TbsEndereco e;
    e.Estado = u"SPX"_s;
    e.CEP = u"013101009"_s;
    EXPECT_EQ(e.Estado.str(), u"SP"_s);
    EXPECT_EQ(e.CEP.str(), u"01310100"_s);
}

TEST(TbsBanco, CodeIsThreeDigitsOrEmpty)
{
    // Nome() and Digito() further down depend on the bank classes being registered, so this has to
    // come before them.
    ensureBancos();
    // Short codes are padded with zeros on the left and long ones keep their last three digits, so
    // "12" gives "012" and "1234" gives "234". A zero code counts as no code and gives the same
    // empty result as empty input.
    const std::pair<QString, QString> cases[] = {
        { u"12"_s, u"012"_s },
        { u"1"_s, u"001"_s },
        { u"104"_s, u"104"_s },
        { u"0"_s, u""_s },
        { u""_s, u""_s },
        { u"1234"_s, u"234"_s },
    };
    for (const auto &[in, out] : cases) {
        TbsBanco b;
        b.setCodigo(in);
        EXPECT_EQ(b.Codigo(), out) << qPrintable(in);
    }
    TbsBanco b;
    b.setCodigo(u"0"_s);
    EXPECT_EQ(b.Digito(), u""_s);
    b.setCodigo(u"104"_s);
    EXPECT_EQ(b.Digito(), u"0"_s);
    EXPECT_EQ(b.Nome(), u"Caixa Econ. Federal"_s);
    // The leading space belongs to the registered name, so trimming it would fail both here and in
    // the kBanks comparison.
    b.setCodigo(u"212"_s);
    EXPECT_EQ(b.Nome(), u" Banco Original S/A"_s);
    b.setCodigo(u"999"_s);
    EXPECT_EQ(messageOf([&] { b.Nome(); }), u"O banco 999 não está disponível"_s);
    // Codigo() stays empty for this input, yet the message reports the code as 000, because the
    // lookup works with the padded form.
    b.setCodigo(u""_s);
    EXPECT_EQ(messageOf([&] { b.Nome(); }), u"O banco 000 não está disponível"_s);
}

// Every value a rule, a file or a printed slip reads travels with the copy.
TEST(TbsTituloList, AddCopiesEveryValueTheRulesRead)
{
    // BC and AgCorr arrive in the account as BancoCorrespondente and CodigoAgenciaCorrespondente,
    // which is why those two are not set below but are still checked on the copy.
    TbsTitulo t = makeSlip(u"237"_s, { .BC = u"422"_s, .AgCorr = u"45"_s });
    // This has to be a reference: the assignments below must change the slip's own account, or
    // there would be nothing for Add to copy.
    TbsContaBancaria &a = t.Cedente().ContaBancaria();
    a.DigitoAgenciaCorrespondente = u"7"_s;
    a.NumeroContaCorrespondente = u"99"_s;
    a.DigitoContaCorrespondente = u"8"_s;
    a.CIP = u"130"_s;
    a.ImprimirDigitoBoleto = 1;
    a.NossoNumeroRegraPadrao = 1;
    a.BoletoResponsabilidade = u"S"_s;
    t.Cedente().CodigoEmpresaBanco = u"55"_s;
    t.Cedente().IdentificacaoEmpresa = u"ID"_s;
    t.DataJuliana = u"1234"_s;
    t.TipoImpressaoBoleto = 1;
    t.ChaveASBACE = u"K"_s;
    t.EmissaoQrCode().Gerar = 1;
    t.QRCodePix().QrCode = u"000201"_s;
    t.Instrucoes = QStringList { u"Não receber após o vencimento"_s };
    t.Sacado.Endereco().Estado = u"RS"_s;

    TbsTituloList list;
    // Add returns the index of the new slip, 0 in a list that was empty. The assertion stops the
    // test here, before list[0] is read.
    ASSERT_EQ(list.Add(t), 0);
    const TbsTitulo &c = list[0];
    const TbsContaBancaria &ca = c.Cedente().ContaBancaria();
    EXPECT_EQ(ca.Banco.Codigo(), u"237"_s);
    EXPECT_EQ(ca.BancoCorrespondente, u"422"_s);
    EXPECT_EQ(ca.CodigoAgenciaCorrespondente, u"45"_s);
    EXPECT_EQ(ca.DigitoAgenciaCorrespondente, u"7"_s);
    EXPECT_EQ(ca.NumeroContaCorrespondente, u"99"_s);
    EXPECT_EQ(ca.DigitoContaCorrespondente, u"8"_s);
    EXPECT_EQ(ca.CIP, u"130"_s);
    EXPECT_EQ(ca.ImprimirDigitoBoleto, 1);
    EXPECT_EQ(ca.NossoNumeroRegraPadrao, 1);
    EXPECT_EQ(ca.BoletoResponsabilidade, u"S"_s);
    EXPECT_EQ(c.Cedente().CodigoEmpresaBanco, u"55"_s);
    EXPECT_EQ(c.Cedente().IdentificacaoEmpresa, u"ID"_s);
    EXPECT_EQ(c.DataJuliana, u"1234"_s);
    EXPECT_EQ(c.TipoImpressaoBoleto, 1);
    EXPECT_EQ(c.ChaveASBACE, u"K"_s);
    EXPECT_EQ(c.EmissaoQrCode().Gerar, 1);
    EXPECT_EQ(c.QRCodePix().QrCode, u"000201"_s);
    EXPECT_EQ(c.Instrucoes, t.Instrucoes);
    EXPECT_EQ(c.Sacado.Endereco().Estado.str(), u"RS"_s);
    // So the copy computes the same digits as the slip it came from.
    EXPECT_EQ(c.DigitoNossoNumero(), t.DigitoNossoNumero());
    // Copying the stored slip again also covers a copy of a copy; its barcode must still equal the
    // one computed from the original slip.
    TbsTitulo copy = c;
    EXPECT_EQ(copy.CodigoBarra().Codigo, t.CodigoBarra().Codigo);

    // Changing the source after Add must not reach the list. The stored slip keeps the number
    // 12345678 and CIP 130, which shows that the nested account was copied too and is not shared.
    t.NossoNumero = u"999"_s;
    t.Cedente().ContaBancaria().CIP = u"000"_s;
    EXPECT_EQ(list[0].NossoNumero, u"12345678"_s);
    EXPECT_EQ(list[0].Cedente().ContaBancaria().CIP, u"130"_s);
}

// Adds no members; it exists so that a slip can have a run-time type other than TbsTitulo, which
// lets the FindInstanceOf checks tell an exact match from a derived one.
struct DerivedTitulo : TbsTitulo { };

TEST(TbsTituloList, OwnsAndFindsItsSlips)
{
    TbsTituloList list;
    list.Add(TbsTitulo());
    auto owned = std::make_unique<DerivedTitulo>();
    // The raw pointer is taken before ownership moves into the list. IndexOf can find it
    // afterwards because Insert stores that same object, not a copy of it.
    TbsTitulo *derived = owned.get();
    // Index 1 equals the count at this point, so inserting at the end is allowed; index 5 with two
    // slips, tried below, throws.
    list.Insert(1, std::move(owned));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(derived), 1);
    // With true only the exact type matches, so DerivedTitulo is found at 1 and TbsTitulo at 0.
    // With false a derived slip also counts as a TbsTitulo, so a search starting at index 1
    // returns 1. A start equal to Count() finds nothing and gives -1.
    EXPECT_EQ(list.FindInstanceOf<DerivedTitulo>(true), 1);
    EXPECT_EQ(list.FindInstanceOf<TbsTitulo>(true), 0);
    EXPECT_EQ(list.FindInstanceOf<TbsTitulo>(false, 1), 1);
    EXPECT_EQ(list.FindInstanceOf<TbsTitulo>(false, list.Count()), -1);
    EXPECT_THROW(list.GetItem(2), std::out_of_range);
    EXPECT_THROW(list.Insert(5, std::make_unique<TbsTitulo>()), std::out_of_range);

    // The replacement is created while the old slip still exists, so the two cannot share an
    // address. From here on, derived serves only as an address to search for and must not be
    // dereferenced.
    list.SetItem(1, std::make_unique<TbsTitulo>());
    EXPECT_EQ(list.IndexOf(derived), -1);
    TbsTitulo *first = &list[0];
    // Remove returns the index the slip had, or -1 when the pointer is not in the list. The second
    // call therefore only passes an old address and leaves the count at 1.
    EXPECT_EQ(list.Remove(first), 0);
    EXPECT_EQ(list.Remove(first), -1);
    EXPECT_EQ(list.Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Registry

struct BankName {
    // Three digits with leading zeros, because the tests append it to "TbsBanco" to form the class
    // name, as in TbsBanco001.
    QString code;
    QString name;
    bool filesRaise; // otherwise both return False (banks with layouts are tested with the files)
};

// Row order matters: it is compared with the registration order, so a new bank must be placed
// where it is registered and not sorted by code.
const BankName kBanks[] = {
    { u"707"_s, u"DAYCOVAL"_s, false },
    { u"237"_s, u"BRADESCO S.A."_s, false },
    { u"001"_s, u"Banco do Brasil SA"_s, true },
    { u"004"_s, u"BANCO DO NORDESTE"_s, true },
    { u"275"_s, u"Banco Real S.A."_s, true },
    { u"356"_s, u"Banco Real ABN AMRO"_s, true },
    { u"033"_s, u"Santander"_s, true },
    { u"341"_s, u"Banco Itaú S.A."_s, false },
    { u"453"_s, u"BANCO RURAL"_s, true },
    { u"422"_s, u"Banco Safra"_s, true },
    { u"399"_s, u"HSBC"_s, true },
    { u"479"_s, u"Bank Boston"_s, true },
    { u"409"_s, u"UNIBANCO"_s, true },
    { u"347"_s, u"SUDAMERIS"_s, true },
    { u"653"_s, u"Banco Indusval S. A. - Voiter"_s, false },
    { u"745"_s, u"CITIBANK"_s, true },
    { u"748"_s, u"SICREDI"_s, false },
    { u"756"_s, u"SICOOB"_s, false },
    { u"104"_s, u"Caixa Econ. Federal"_s, false },
    { u"246"_s, u"ABC do Brasil"_s, true },
    { u"212"_s, u" Banco Original S/A"_s, true },
    { u"643"_s, u"Banco Pine S/A"_s, true },
    { u"224"_s, u"BANCO FIBRA"_s, false },
    { u"021"_s, u"BANESTES"_s, true },
    { u"604"_s, u"BANCO INDUSTRIAL DO BRASIL"_s, true },
    { u"329"_s, u"QI SCD"_s, false },
    { u"457"_s, u"UY3"_s, false },
    { u"094"_s, u"Banco FINAXIS"_s, false },
    { u"274"_s, u"Banco BMP"_s, false },
    { u"594"_s, u"ASA SCD."_s, true },
    { u"133"_s, u"CRESOL"_s, false },
    { u"336"_s, u"C6 BANK"_s, false },
};

TEST(BankRegistry, RegistersThe32BanksInLoadOrder)
{
    ensureBancos();
    QStringList expected;
    for (const auto &b : kBanks)
        expected << u"TbsBanco"_s + b.code;
    QStringList registered = billing::registeredBankClasses();
    // The test for missing operations registers TbsBanco998 in the same registry, and it may
    // already have run, for example when tests are shuffled. Filtering it out keeps the result
    // independent of test order.
    registered.removeIf([](const QString &n) { return n == u"TbsBanco998"_s; });
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(billing::findBankClass(u"TbsBanco229"_s), nullptr);
    RegisterBancos(); // a second call changes nothing
    // The list is read again after the second RegisterBancos() call, so a duplicated or reordered
    // class would show up as a difference.
    registered = billing::registeredBankClasses();
    registered.removeIf([](const QString &n) { return n == u"TbsBanco998"_s; });
    EXPECT_EQ(registered, expected);
}

TEST(BankRegistry, NamesAndFileAnswersOfEachBank)
{
    ensureBancos();
    for (const auto &b : kBanks) {
        SCOPED_TRACE(qPrintable(b.code));
        TbsBanco banco;
        banco.setCodigo(b.code);
        EXPECT_EQ(banco.Nome(), b.name);
        const billing::BankClass *c = billing::findBankClass(u"TbsBanco"_s + b.code);
        // A fatal assertion leaves the whole test, not just this bank, so the banks after a
        // failing one are not checked.
        ASSERT_NE(c, nullptr);
        for (const char *op : { "GetNomeBanco", "CalcularDigitoNossoNumero",
                 "GetCampoLivreCodigoBarra", "FormatarBoleto" })
            EXPECT_TRUE(c->operations.contains(QString::fromLatin1(op))) << op;
        const billing::Banco *row = billing::bancoDoCodigo(b.code);
        ASSERT_NE(row, nullptr);
        // The addresses are compared, not the contents: a row without its own layout refers to one
        // of these two shared objects. Any other row has had its name and operations checked by
        // now and skips the rest.
        if (&row->arquivos != &billing::kSemArquivos
            && &row->arquivos != &billing::kArquivosIndisponiveis)
            continue; // a bank with a file layout is tested with its files (FilesTest.cpp)
        const auto gerar = c->find<billing::GerarRemessaOp>(u"GerarRemessa"_s);
        const auto ler = c->find<billing::LerRetornoOp>(u"LerRetorno"_s);
        // Both operations must be present before they are called below, including for banks that
        // only answer with False or an error.
        ASSERT_TRUE(gerar && ler);
        TbsCobranca cobranca;
        cobranca.Titulos.Add(makeSlip(b.code, {}));
        cobranca.NumeroArquivo = 7;
        // The line "keep", the single slip and file number 7 are markers. After both calls they
        // must be unchanged, whether the bank raised or returned False.
        QStringList lines { u"keep"_s };
        if (b.filesRaise) {
            EXPECT_EQ(messageOf([&] { gerar(cobranca, lines); }),
                u"Geração de arquivo remessa não está disponível para o banco %1 - %2"_s.arg(
                    b.code, b.name));
            EXPECT_EQ(messageOf([&] { ler(cobranca, lines); }),
                u"Processamento de arquivo retorno não está disponível para o banco %1 - %2"_s.arg(
                    b.code, b.name));
        } else {
            EXPECT_FALSE(gerar(cobranca, lines));
            EXPECT_FALSE(ler(cobranca, lines));
        }
        EXPECT_EQ(lines, QStringList { u"keep"_s });
        EXPECT_EQ(cobranca.Titulos.Count(), 1);
        EXPECT_EQ(cobranca.NumeroArquivo, 7);
    }
}

TEST(BankRegistry, MissingClassOrOperationGivesTheCallersMessage)
{
    ensureBancos();
    // A bank class without its slip operations.
    billing::BankClass partial { u"TbsBanco998"_s, {} };
    // Only the name operation is added, so the class is found but the digit and barcode lookups
    // inside it fail.
    partial.operations.insert(
        u"GetNomeBanco"_s, billing::GetNomeBancoOp([] { return u"PARCIAL"_s; }));
    billing::registerBankClass(partial);

    // The digit and barcode fields hold the messages expected from DigitoNossoNumero() and
    // CodigoBarra(), in that order.
    struct Case {
        const char *label;
        QString code;
        QString digit;
        QString barcode;
    };
    // The first three cases fail while looking for the class, so both calls give the same message.
    // Code 998 gets past that step and fails on the operation, so each call names what it could
    // not do. For 229 no class is registered, and the message shows 237 although TbsBanco237
    // itself exists.
    const Case cases[] = {
        { "unregistered code", u"999"_s, u"Os boletos para o banco 999 não estão disponíveis"_s,
            u"Os boletos para o banco 999 não estão disponíveis"_s },
        { "229 is shown as 237", u"229"_s, u"Os boletos para o banco 237 não estão disponíveis"_s,
            u"Os boletos para o banco 237 não estão disponíveis"_s },
        { "empty code is looked up as 000", u""_s,
            u"Os boletos para o banco 000 não estão disponíveis"_s,
            u"Os boletos para o banco 000 não estão disponíveis"_s },
        { "class without the operations", u"998"_s,
            u"O cálculo do dígito do nosso número para o banco 998 não está disponível"_s,
            u"A geração de código de barras para títulos do banco 998 não está disponível"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = makeSlip(c.code, {});
        // A marker value: neither failing call may overwrite this key on the slip before raising.
        t.ChaveASBACE = u"unchanged"_s;
        EXPECT_EQ(messageOf([&] { t.DigitoNossoNumero(); }), c.digit);
        EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }), c.barcode);
        EXPECT_EQ(t.ChaveASBACE, u"unchanged"_s);
    }
    // Operations are looked up one at a time, so a class that lacks the slip operations can still
    // give its name.
    TbsBanco b;
    b.setCodigo(u"998"_s);
    EXPECT_EQ(b.Nome(), u"PARCIAL"_s);
}

} // namespace
