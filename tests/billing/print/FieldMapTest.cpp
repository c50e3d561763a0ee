// The slip API field map: its five lists as the library builds them at load and frees them.
#include "billing/print/UDeDadosParaJSON.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every test here starts with the global lists freshly built and ends with them freed, so no test
// depends on what another one did to them. A test that unloads the lists itself still gets the
// unload in TearDown, which works only because unloading twice is harmless.
class FieldMap : public ::testing::Test {
protected:
    void SetUp() override { RegisterUDeDadosParaJSON(); }
    void TearDown() override { UnregisterUDeDadosParaJSON(); }
};

TEST_F(FieldMap, ListsHoldTheirEntriesInOrder)
{
    // The list is held by reference to the global pointer itself, because a unique_ptr cannot be
    // copied. The table must therefore be built after SetUp and must not outlive the lists.
    struct Case {
        const char *label;
        const std::unique_ptr<TListaMapeamento> &lista;
        int count;
        QString first, last;
    };
    const Case cases[] = {
        { "slip fields", ListaCamposBoleto, 59, u"LOCAL_PAGAMENTO"_s, u"hibrido"_s },
        { "print type", ListaCamposImpressao, 1, u"TIPO_IMPRESSAO_PLUGBOLETO"_s,
            u"TIPO_IMPRESSAO_PLUGBOLETO"_s },
        { "assignor", ListaCamposCedente, 11, u"CedenteRazaoSocial"_s, u"CedenteEmail"_s },
        { "account", ListaCamposConta, 10, u"ContaCodigoBanco"_s, u"ContaImpressaoAtualizada"_s },
        { "agreement", ListaCamposConvenio, 15, u"ConvenioNumero"_s,
            u"ConvenioNossoNumeroBanco"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // These two checks must stop the test rather than just record a failure: the first guards
        // the dereference, and the second guards the index count - 1 below, which would be out of
        // range in a shorter list.
        ASSERT_TRUE(c.lista);
        ASSERT_EQ(c.lista->Count(), c.count);
        EXPECT_EQ((*c.lista)[0].chave, c.first);
        EXPECT_EQ((*c.lista)[c.count - 1].chave, c.last);
    }
}

TEST_F(FieldMap, SlipFieldsCarryColumnApiNameAndType)
{
    const TListaMapeamento &l = *ListaCamposBoleto;
    // The counters add up booleans, each true counting as 1. Checking totals as well as single
    // entries catches an entry that gains the money or boolean type by mistake: VALOR must be the
    // only money field and hibrido the only boolean one.
    int vazias = 0, money = 0, booleans = 0;
    for (int i = 0; i < l.Count(); ++i) {
        const auto &item = l[i];
        EXPECT_EQ(item.chave, item.objeto->NomeColunaDataSet);
        EXPECT_FALSE(item.objeto->NomeColunaAPI.isEmpty());
        vazias += item.chave.isEmpty();
        money += item.objeto->TipoDoCampoJSON == TJSONTipoCampo::tpMoney;
        booleans += item.objeto->TipoDoCampoJSON == TJSONTipoCampo::tpBoolean;
    }
    // 26 rows without a column, as the API's map lists them (its own count says 25).
    EXPECT_EQ(vazias, 26);
    EXPECT_EQ(money, 1);
    EXPECT_EQ(booleans, 1);
    EXPECT_EQ(l.Find(u"VALOR"_s)->TipoDoCampoJSON, TJSONTipoCampo::tpMoney);
    EXPECT_EQ(l.Find(u"VALOR"_s)->NomeColunaAPI, u"TituloValor"_s);
    EXPECT_EQ(l.Find(u"hibrido"_s)->TipoDoCampoJSON, TJSONTipoCampo::tpBoolean);
    EXPECT_EQ(l.Find(u"CODIGO_PROTESTO"_s)->NomeColunaAPI, u"titulocodprotesto"_s);
    // The payer's complement comes from the assignor's column, as the API's map has it.
    EXPECT_EQ(l.Find(u"COMPLEMENTO_CEDENTE"_s)->NomeColunaAPI, u"SacadoEnderecoComplemento"_s);
    // Duplicate (empty) keys stay, in order: the first empty key is the discount code.
    EXPECT_EQ(l.Find(QString())->NomeColunaAPI, u"TituloCodDesconto"_s);
    // Find with an empty key gave TituloCodDesconto, the entry at position 25, while position 28
    // also has its own API name. A lookup by empty key thus reaches the first such row only; the
    // others can be read only by index.
    EXPECT_EQ(l[25].objeto->NomeColunaAPI, u"TituloCodDesconto"_s);
    EXPECT_EQ(l[28].objeto->NomeColunaAPI, u"TituloCodDesconto2"_s);
}

// Unlike the slip fields, the entries sampled from the assignor, account and agreement lists are
// known by their key alone: the lookup gives a JSON type and both column names are empty. The
// print type list is checked apart because its entry does carry an API name.
TEST_F(FieldMap, KeyedListsCarryOnlyTheType)
{
    struct Case {
        QString chave;
        const std::unique_ptr<TListaMapeamento> &lista;
        TJSONTipoCampo tipo;
    };
    const Case cases[] = {
        { u"CedenteCPFCNPJ"_s, ListaCamposCedente, TJSONTipoCampo::tpString },
        { u"ContaValidacaoAtiva"_s, ListaCamposConta, TJSONTipoCampo::tpBoolean },
        { u"ContaCodigoEmpresa"_s, ListaCamposConta, TJSONTipoCampo::tpString },
        { u"Conta"_s, ListaCamposConvenio, TJSONTipoCampo::tpInteger },
        { u"ConvenioDensidaDeRemessa"_s, ListaCamposConvenio, TJSONTipoCampo::tpInteger },
        { u"ConvenioApiSecret"_s, ListaCamposConvenio, TJSONTipoCampo::tpString },
        { u"ConvenioUtilizaVan"_s, ListaCamposConvenio, TJSONTipoCampo::tpBoolean },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.chave));
        const TDeDadosParaJSON *e = c.lista->Find(c.chave);
        // Stops before the entry is dereferenced if the key has gone from the list.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->TipoDoCampoJSON, c.tipo);
        EXPECT_TRUE(e->NomeColunaDataSet.isEmpty());
        EXPECT_TRUE(e->NomeColunaAPI.isEmpty()); // a credential field holds its name only
    }
    EXPECT_EQ(ListaCamposConvenio->Find(u"ContaCodigoBanco"_s), nullptr); // separate lists
    const auto &imp = *ListaCamposImpressao->Find(u"TIPO_IMPRESSAO_PLUGBOLETO"_s);
    EXPECT_EQ(imp.NomeColunaAPI, u"TipoImpressao"_s);
    EXPECT_EQ(imp.TipoDoCampoJSON, TJSONTipoCampo::tpInteger);
}

TEST_F(FieldMap, UnloadLeavesEveryListEmptyAndFreeingNothingIsHarmless)
{
    UnregisterUDeDadosParaJSON();
    // The loop runs over addresses because the owning pointers cannot be copied into an
    // initializer list. Each one must be null after the unload, not merely point to a list without
    // entries.
    for (const auto *l : { &ListaCamposBoleto, &ListaCamposImpressao, &ListaCamposCedente,
             &ListaCamposConta, &ListaCamposConvenio })
        EXPECT_FALSE(*l);
    std::unique_ptr<TListaMapeamento> nada;
    LiberarListaMapeamento(nada);
    EXPECT_FALSE(nada);
    UnregisterUDeDadosParaJSON(); // a second unload changes nothing
}

} // namespace
