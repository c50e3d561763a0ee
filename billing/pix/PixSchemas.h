#pragma once
// Records of the Central Bank's Pix API (version 2.6) that the Pix client sends and reads:
// the problem of an error reply, payload locations, immediate charges ("cob") and due-date
// charges ("cobv") in their requested, generated, revised and complete forms.
//
// Plain values. AsJSON() writes the members that are set, in the API's order, as UTF-8 JSON
// (amounts as strings with two decimals); SetAsJSON() clears the record and reads one, ignoring
// members it does not know, and raises EPixException for text that is not JSON or an amount
// that is not a number. Dates and times keep the offset they came with.

#include "billing/banks/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

// Status of a Pix charge.
enum class TPIXStatusCobranca : int {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP,
};
QString PIXStatusCobrancaToString(TPIXStatusCobranca status);      // "" for stcNENHUM
TPIXStatusCobranca StringToPIXStatusCobranca(const QString &text); // stcNENHUM when unknown

enum class TPIXTipoCobranca : int { tcoNenhuma, tcoCob, tcoCobV };

// The error reply of the Pix API.
class TPIXViolacao {
public:
    QString razao;
    QString propriedade;
    QString valor;
};

class TPIXProblema {
public:
    QString type;
    QString title;
    int status = 0;
    QString detail;
    QString correlationId;
    std::vector<TPIXViolacao> violacoes;

    void Clear() { *this = {}; }
    bool IsEmpty() const;
    QByteArray AsJSON() const;
    void SetAsJSON(const QByteArray &json);
    // "status - title: detail", with the violations, for a message to the user.
    QString Descricao() const;
};

// A location to create: only its kind of charge.
class TPIXLocationCobSolicitada {
public:
    TPIXLocationCobSolicitada() = default;
    explicit TPIXLocationCobSolicitada(bool isBacen)
        : IsBacen(isBacen)
    {
    }
    TPIXTipoCobranca tipoCob = TPIXTipoCobranca::tcoNenhuma;

    void Clear() { tipoCob = TPIXTipoCobranca::tcoNenhuma; }
    QByteArray AsJSON() const;
    bool IsBacen = true;
};

class TPIXLocationCompleta {
public:
    TPIXLocationCompleta() = default;
    explicit TPIXLocationCompleta(bool isBacen)
        : IsBacen(isBacen)
    {
    }
    qint64 id = 0;
    QString txid;
    QString location;
    TPIXTipoCobranca tipoCob = TPIXTipoCobranca::tcoNenhuma;
    QDateTime criacao;

    void Clear();
    QByteArray AsJSON() const;
    // With IsBacen a txid outside the Central Bank's rule (26 to 35 letters and digits) raises
    // EPixException.
    void SetAsJSON(const QByteArray &json);
    bool IsBacen = true;
};

// The payer. A CPF of 11 digits or a CNPJ of 14, and the name.
class TPIXDevedor {
public:
    QString cpf;
    QString cnpj;
    QString nome;
    // Due-date charges may also carry these.
    QString email;
    QString logradouro;
    QString cidade;
    QString uf;
    QString cep;
};

class TPIXInfoAdicional {
public:
    QString nome;
    QString valor;
};

// One payment received for a charge.
class TPIX {
public:
    QString endToEndId;
    QString txid;
    Currency valor;
    QDateTime horario;
    QString infoPagador;
};

// What immediate and due-date charges both carry.
class TPIXCobComum {
public:
    TPIXDevedor devedor;
    Currency valorOriginal;
    QString chave;
    QString solicitacaoPagador;
    std::vector<TPIXInfoAdicional> infoAdicionais;
};

// Immediate charge as requested (PUT /cob/{txid}).
class TPIXCobSolicitada : public TPIXCobComum {
public:
    int calendarioExpiracao = 0;      // seconds; 0 leaves it to the PSP (one day)
    int valorModalidadeAlteracao = 0; // 1: the payer may change the amount

    void Clear() { *this = {}; }
    QByteArray AsJSON() const;
    void SetAsJSON(const QByteArray &json);
};

// What the PSP adds to a charge it created.
class TPIXCobDadosGerados {
public:
    QDateTime calendarioCriacao;
    QString txid;
    int revisao = 0;
    TPIXLocationCompleta loc;
    TPIXStatusCobranca status = TPIXStatusCobranca::stcNENHUM;
    QString pixCopiaECola;
};

// Immediate charge as the PSP created it; the complete form adds its payments.
class TPIXCobGerada : public TPIXCobSolicitada, public TPIXCobDadosGerados {
public:
    QString location;

    void Clear() { *this = {}; }
    QByteArray AsJSON() const;
    void SetAsJSON(const QByteArray &json);
};

class TPIXCobCompleta : public TPIXCobGerada {
public:
    std::vector<TPIX> pix;

    void Clear() { *this = {}; }
    QByteArray AsJSON() const;
    void SetAsJSON(const QByteArray &json);
};

// A fine, interest or rebate of a due-date charge: the API's modality code (0 = none, the member
// is left out) and the value or percentage.
class TPIXModalidadeValor {
public:
    int modalidade = 0;
    Currency valorPerc;
};

class TPIXDescontoDataFixa {
public:
    QDate data;
    Currency valorPerc;
};

// Modalities 1 and 2 take fixed-date entries, the others valorPerc.
class TPIXDesconto {
public:
    int modalidade = 0;
    Currency valorPerc;
    std::vector<TPIXDescontoDataFixa> descontoDataFixa;
};

// Due-date charge as requested (PUT /cobv/{txid}).
class TPIXCobVSolicitada : public TPIXCobComum {
public:
    QDate calendarioDataDeVencimento;
    int calendarioValidadeAposVencimento = 0;
    TPIXModalidadeValor multa;
    TPIXModalidadeValor juros;
    TPIXModalidadeValor abatimento;
    TPIXDesconto desconto;

    void Clear() { *this = {}; }
    QByteArray AsJSON() const;
    void SetAsJSON(const QByteArray &json);
};

class TPIXCobVGerada : public TPIXCobVSolicitada, public TPIXCobDadosGerados {
public:
    void Clear() { *this = {}; }
    QByteArray AsJSON() const;
    void SetAsJSON(const QByteArray &json);
};

// A revision (PATCH /cobv/{txid}): here only the status.
class TPIXCobVRevisada {
public:
    TPIXStatusCobranca status = TPIXStatusCobranca::stcNENHUM;

    void Clear() { *this = {}; }
    QByteArray AsJSON() const;
};
