#pragma once
// The map from the ERP's dataset columns to the JSON fields and value types of an outside
// bank-slip registration API. Five lists, built when the library loads and freed when it
// unloads; the code that writes that API's requests reads them. The agreement's credential
// fields are names only: no list ever holds a value.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

enum class TJSONTipoCampo : int {
    tpString,
    tpNumeric,
    tpInteger,
    tpBoolean,
    tpDate,
    tpDateTime,
    tpMoney,
};

// One map entry.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(
        const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI, TJSONTipoCampo ATipo)
        : NomeColunaDataSet(ANomeColunaDataSet)
        , NomeColunaAPI(ANomeColunaAPI)
        , TipoDoCampoJSON(ATipo)
    {
    }

    QString NomeColunaDataSet;
    QString NomeColunaAPI;
    TJSONTipoCampo TipoDoCampoJSON;
};

// A list of key texts, each with its entry; unsorted, duplicates allowed, in the order added.
// The list owns its entries.
class TListaMapeamento {
public:
    struct Item {
        QString chave;
        std::unique_ptr<TDeDadosParaJSON> objeto;
    };

    void Add(const QString &chave, std::unique_ptr<TDeDadosParaJSON> objeto)
    {
        m_itens.push_back({ chave, std::move(objeto) });
    }
    int Count() const { return int(m_itens.size()); }
    const Item &operator[](int i) const { return m_itens.at(size_t(i)); }
    // The first entry of that key, or nullptr.
    const TDeDadosParaJSON *Find(const QString &chave) const;
    std::vector<Item> &itens() { return m_itens; }

private:
    std::vector<Item> m_itens;
};

// Hold nothing until RegisterUDeDadosParaJSON and after UnregisterUDeDadosParaJSON.
extern std::unique_ptr<TListaMapeamento> ListaCamposBoleto;
extern std::unique_ptr<TListaMapeamento> ListaCamposImpressao;
extern std::unique_ptr<TListaMapeamento> ListaCamposCedente;
extern std::unique_ptr<TListaMapeamento> ListaCamposConta;
extern std::unique_ptr<TListaMapeamento> ListaCamposConvenio;

// Frees every entry of the list in order, then the list; the variable holds nothing after.
// A variable that holds nothing is left alone.
void LiberarListaMapeamento(std::unique_ptr<TListaMapeamento> &lista);

// The library's start-up builds the five lists (again, replacing earlier ones); its shut-down
// frees them in the order Boleto, Impressao, Cedente, Conta, Convenio.
void RegisterUDeDadosParaJSON();
void UnregisterUDeDadosParaJSON();
