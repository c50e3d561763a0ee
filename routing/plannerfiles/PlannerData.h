#pragma once
// The data objects of one planner-file generation: built from the ticked rows of an order list,
// written by the planner writers of the company's layout and recorded by the bookkeeping. Texts
// are the values as the files take them (already filled or cut to their widths where the
// layout says so); numbers are doubles, dates day counts (0: none).

#include "text/DateTime.h"

#include <QString>

#include <memory>
#include <vector>

// Order of the generic text layout (also built, for the bookkeeping, by the PathFind layout).
struct TPedidoRoteirizador {
    QString idCliente;     // CODIGO_CLIENTE left-filled to 15
    QString numeroPedido;  // SEQUENCIAL_PEDIDO left-filled to 15
    QString pedidoInativo; // "S" or one blank
    QString peso;          // "000000000,000000"
    QString volume;
    QString situacaoPedido;
    QString situacaoIntegracao;
};

// Customer of the generic text layout.
struct TClienteRoteirizador {
    QString id;       // left-filled to 15
    QString nome;     // right-filled to 60
    QString endereco; // right-filled to 50
    QString cidade;   // right-filled to 30
    QString estado;   // right-filled to 20
    QString cep;      // left-filled to 10
    QString telefone; // left-filled to 20
    QString fax;      // left-filled to 20
};

// Order of the Roadnet layout; the bookkeeping reads the first three.
struct TPedidoRoadnet {
    QString numeroPedido;
    QString situacaoPedido;
    QString situacaoIntegracao;
    QString codigoCliente, codigoRepresentante, nomeRepresentante, peso, quantidade, valor,
        dataEntrega;
};

// Order of the Visilog layout: one row of the order spreadsheet, members in column order.
struct TPedidoRastreador {
    QString Documento;
    QString CNPJCliente; // the customer's code
    QString Nome;
    QString DTRegistro;
    text::DayCount DTPrevistaOperacao = 0;
    double Peso = 0, Volume = 0, Valor = 0, TempoServico = 0;
    double InicioJanela = 0, FimJanela = 0;
    QString Endereco, Numero, Bairro, Cidade, EstadoUF, CEP, Complemento, Referencia;
    double Longitude = 0, Latitude = 0;
    QString Obs, TipoTrans, TipoOperacao;
    QString situacaoPedido;
    QString situacaoIntegracao;
};

// Customer of the Visilog layout: one row of the customer spreadsheet, members in column order.
struct TClienteRastreador {
    QString IDEntrada; // "I" never sent, "A" sent again
    QString CNPJ;      // the customer's code
    QString Nome, Endereco, Numero, Referencia, Bairro, Cidade, EstadoUF, CEP;
    QString Interfac, Complemento;
    double Latitude = 0, Longitude = 0;
    QString TipoTransp, DTRegistro;
    double InicioJanela = 0, FimJanela = 0, TempoServico = 0;
    QString CodSetor, DescSetor, CodSubSetor, DescSubSetor;
    QString CodRegiao, DescRegiao;
    QString Obs, EndereTransp, NumTransp, CepTransp, BairroTransp, CidadeTransp, EstadoUFTransp,
        ComplemTransp, NomeTransp;
    double LatitudeTransp = 0, LongitudeTransp = 0;
    QString situacaoIntegracao;
};

// A generation's lists, in the order the walk met the rows (the grid's display order). The
// customer list holds each customer once, with the values of the first row that named it.
struct PlannerLists {
    std::vector<TPedidoRoteirizador> pedidos;
    std::vector<TClienteRoteirizador> clientes;
    std::vector<TPedidoRoadnet> pedidosRoadnet;
    std::vector<TPedidoRastreador> pedidosRastreador;
    std::vector<TClienteRastreador> clientesRastreador;
};
