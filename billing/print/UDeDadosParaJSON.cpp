/*
 * Builds five lookup lists from constant tables and hands them to the rest of the library through
 * global pointers. RegisterUDeDadosParaJSON has to run before anything reads those pointers, and
 * UnregisterUDeDadosParaJSON empties them again. The slip and print lists are keyed by dataset
 * column and name the API field inside the entry; the assignor, account and agreement lists are
 * keyed by the API field itself, so their readers take the field name from the key. Lookups go
 * through Find, which hands out pointers owned by the list.
 */
#include "billing/print/UDeDadosParaJSON.h"

using namespace Qt::StringLiterals;

// All five start out null, so a reader that runs too early or too late meets a null pointer, not
// an empty list.
std::unique_ptr<TListaMapeamento> ListaCamposBoleto;
std::unique_ptr<TListaMapeamento> ListaCamposImpressao;
std::unique_ptr<TListaMapeamento> ListaCamposCedente;
std::unique_ptr<TListaMapeamento> ListaCamposConta;
std::unique_ptr<TListaMapeamento> ListaCamposConvenio;

namespace {

using enum TJSONTipoCampo;

// A row becomes one entry in RegisterUDeDadosParaJSON, where coluna serves twice: as the list key
// and as the entry's NomeColunaDataSet.
struct Campo {
    const char16_t *coluna; // the dataset column, also the key; empty where there is none
    const char16_t *api;
    TJSONTipoCampo tipo;
};

// The slip fields, in the API's order. Row 12 fills the payer's address complement from the
// assignor's column, and the empty keys are 26: both as the API's map has them.
const Campo kCamposBoleto[] = {
    { u"LOCAL_PAGAMENTO", u"TituloLocalPagamento", tpString },
    { u"CONTA_CORRENTE_DEFAULT", u"CedenteContaNumero", tpString },
    { u"DIGITO_CONTA_CORRENTE_DEFAULT", u"CedenteContaNumeroDV", tpString },
    { u"ID_ESPECIE_COBRANCA", u"CedenteConvenioNumero", tpString },
    { u"CODIGO_BANCO", u"CedenteContaCodigoBanco", tpString },
    { u"CNPJ_CLIENTE", u"SacadoCPFCNPJ", tpString },
    { u"EMAIL_FINANCEIRO", u"SacadoEmail", tpString },
    { u"ENDERECO_NUMERO_PLUGBOLETO", u"SacadoEnderecoNumero", tpString },
    { u"BAIRRO", u"SacadoEnderecoBairro", tpString },
    { u"CEP", u"SacadoEnderecoCep", tpString },
    { u"CIDADE", u"SacadoEnderecoCidade", tpString },
    { u"COMPLEMENTO_CEDENTE", u"SacadoEnderecoComplemento", tpString },
    { u"ENDERECO", u"SacadoEnderecoLogradouro", tpString },
    { u"SacadoEnderecoPais", u"SacadoEnderecoPais", tpString },
    { u"UF", u"SacadoEnderecoUf", tpString },
    { u"NOME_CLIENTE", u"SacadoNome", tpString },
    { u"SacadoTelefone", u"SacadoTelefone", tpString },
    { u"SacadoCelular", u"SacadoCelular", tpString },
    { u"DATA_EMISSAO", u"TituloDataEmissao", tpString },
    { u"DATA_VENCIMENTO", u"TituloDataVencimento", tpString },
    { u"NUMERO_TITULO_BANCO", u"TituloNossoNumero", tpString },
    { u"NUMERO_TITULO", u"TituloNumeroDocumento", tpString },
    { u"VALOR", u"TituloValor", tpMoney },
    { u"ACEITE_COBRANCA", u"TituloAceite", tpString },
    { u"TituloDocEspecie", u"TituloDocEspecie", tpString },
    { u"", u"TituloCodDesconto", tpString },
    { u"DATA_DESCONTO", u"TituloDataDesconto", tpString },
    { u"DESCONTO", u"TituloValorDescontoTaxa", tpString },
    { u"", u"TituloCodDesconto2", tpString },
    { u"", u"TituloDataDesconto2", tpString },
    { u"", u"TituloValorDescontoTaxa2", tpString },
    { u"", u"TituloCodigoJuros", tpString },
    { u"", u"TituloDataJuros", tpString },
    { u"", u"TituloValorJuros", tpString },
    { u"TituloCodigoMulta", u"TituloCodigoMulta", tpString },
    { u"TituloDataMulta", u"TituloDataMulta", tpString },
    { u"MULTA", u"TituloValorMultaTaxa", tpString },
    { u"CODIGO_PROTESTO", u"titulocodprotesto", tpString }, // small letters, as the API has it
    { u"DIAS_PROTESTO", u"TituloPrazoProtesto", tpString },
    { u"", u"TituloCodBaixaDevolucao", tpString },
    { u"", u"TituloPrazoBaixa", tpString },
    { u"", u"TituloSacadorAvalista", tpString },
    { u"", u"TituloSacadorAvalistaEndereco", tpString },
    { u"", u"TituloSacadorAvalistaCidade", tpString },
    { u"", u"TituloSacadorAvalistaCEP", tpString },
    { u"", u"TituloSacadorAvalistaUF", tpString },
    { u"", u"TituloInscricaoSacadorAvalista", tpString },
    { u"", u"TituloEmissaoBoleto", tpString },
    { u"", u"TituloCategoria", tpString },
    { u"", u"TituloPostagemBoleto", tpString },
    { u"", u"TituloCodEmissaoBloqueto", tpString },
    { u"", u"TituloOutrosAcrescimos", tpString },
    { u"", u"TituloInformacoesAdicionais", tpString },
    { u"", u"TituloInstrucoes", tpString },
    { u"", u"TituloParcela", tpString },
    { u"", u"TituloVariacaoCarteira", tpString },
    { u"", u"TituloCodigoReferencia", tpString },
    { u"", u"TituloTipoCobranca", tpString },
    { u"hibrido", u"hibrido", tpBoolean },
};

// The other lists are keyed by the API field and carry only its type.
struct Chave {
    // Becomes the key in porChave; the entry's own NomeColunaAPI stays empty.
    const char16_t *api;
    TJSONTipoCampo tipo;
};

const Chave kCamposCedente[] = {
    { u"CedenteRazaoSocial", tpString },
    { u"CedenteNomeFantasia", tpString },
    { u"CedenteCPFCNPJ", tpString },
    { u"CedenteEnderecoLogradouro", tpString },
    { u"CedenteEnderecoNumero", tpString },
    { u"CedenteEnderecoComplemento", tpString },
    { u"CedenteEnderecoBairro", tpString },
    { u"CedenteEnderecoCEP", tpString },
    { u"CedenteEnderecoCidadeIBGE", tpString },
    { u"CedenteTelefone", tpString },
    { u"CedenteEmail", tpString },
};

const Chave kCamposConta[] = {
    { u"ContaCodigoBanco", tpString },
    { u"ContaAgencia", tpString },
    { u"ContaAgenciaDV", tpString },
    { u"ContaNumero", tpString },
    { u"ContaNumeroDV", tpString },
    { u"ContaTipo", tpString },
    { u"ContaCodigoBeneficiario", tpString },
    { u"ContaCodigoEmpresa", tpString },
    { u"ContaValidacaoAtiva", tpBoolean },
    { u"ContaImpressaoAtualizada", tpBoolean },
};

const Chave kCamposConvenio[] = {
    { u"ConvenioNumero", tpString },
    { u"ConvenioDescricao", tpString },
    { u"ConvenioCarteira", tpString },
    { u"ConvenioEspecie", tpString },
    { u"ConvenioPadraoCNAB", tpString },
    { u"ConvenioReiniciarDiariamente", tpBoolean },
    { u"ConvenioNumeroRemessa", tpString },
    { u"ConvenioUtilizaVan", tpBoolean },
    { u"Conta", tpInteger },
    { u"ConvenioDensidaDeRemessa", tpInteger },
    { u"ConvenioApiId", tpString },
    { u"ConvenioApiKey", tpString },
    { u"ConvenioApiSecret", tpString },
    { u"ConvenioEstacao", tpString },
    { u"ConvenioNossoNumeroBanco", tpBoolean },
};

// Turns one of the key-and-type tables into a list in table order. N is deduced from the array, so
// a row added to a table needs no count changed elsewhere.
template<size_t N> std::unique_ptr<TListaMapeamento> porChave(const Chave (&campos)[N])
{
    auto lista = std::make_unique<TListaMapeamento>();
    for (const Chave &c : campos)
        lista->Add(QStringView(c.api).toString(),
            std::make_unique<TDeDadosParaJSON>(QString(), QString(), c.tipo));
    return lista;
}

} // namespace

// Walks the list from the front, so among entries with equal keys the one added first wins. The
// comparison is exact, letter case included: DESCONTO finds the entry for TituloValorDescontoTaxa,
// desconto finds nothing. Later rows that share a key have to be reached by index instead.
const TDeDadosParaJSON *TListaMapeamento::Find(const QString &chave) const
{
    // The pointer handed out stays good while the list grows, because the vector moves the owning
    // pointers and not the entries; it dies with LiberarListaMapeamento.
    for (const Item &i : m_itens)
        if (i.chave == chave) return i.objeto.get();
    return nullptr;
}

// Takes the variable by reference so that the caller's global itself ends up null.
void LiberarListaMapeamento(std::unique_ptr<TListaMapeamento> &lista)
{
    if (!lista) return;
    // The entries are released one by one first because a vector does not promise in which order
    // it destroys its elements.
    for (auto &item : lista->itens())
        item.objeto.reset();
    lista.reset();
}

// Can run again: each assignment to a global frees the list it held, which also ends the life of
// pointers obtained earlier from Find.
void RegisterUDeDadosParaJSON()
{
    // Built in a local and moved into the global once all rows are in, so a failed allocation part
    // way leaves the earlier list in place.
    auto boleto = std::make_unique<TListaMapeamento>();
    for (const Campo &c : kCamposBoleto) {
        const QString coluna = QStringView(c.coluna).toString();
        boleto->Add(coluna,
            std::make_unique<TDeDadosParaJSON>(coluna, QStringView(c.api).toString(), c.tipo));
    }
    ListaCamposBoleto = std::move(boleto);

    // Holds a single integer entry, keyed by the dataset column as in the slip list.
    ListaCamposImpressao = std::make_unique<TListaMapeamento>();
    ListaCamposImpressao->Add(u"TIPO_IMPRESSAO_PLUGBOLETO"_s,
        std::make_unique<TDeDadosParaJSON>(
            u"TIPO_IMPRESSAO_PLUGBOLETO"_s, u"TipoImpressao"_s, tpInteger));

    // In these three a lookup uses the API name, for example ContaNumero in ListaCamposConta, and
    // yields only the value type.
    ListaCamposCedente = porChave(kCamposCedente);
    ListaCamposConta = porChave(kCamposConta);
    ListaCamposConvenio = porChave(kCamposConvenio);
}

void UnregisterUDeDadosParaJSON()
{
    // Variables that are already null are skipped, so a call without an earlier registration does
    // nothing.
    LiberarListaMapeamento(ListaCamposBoleto);
    LiberarListaMapeamento(ListaCamposImpressao);
    LiberarListaMapeamento(ListaCamposCedente);
    LiberarListaMapeamento(ListaCamposConta);
    LiberarListaMapeamento(ListaCamposConvenio);
}
