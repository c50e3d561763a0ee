// Trafegus registry of the load list's vehicle, driver, first assistant and carrier: each look-up
// asks Trafegus by the party's key and registers the party when Trafegus does not know it; the
// ids Trafegus answers go back to the fleet and staff tables. The four parties differ only in
// the values of one table row; the three kinds of call (look-up, registration, update) are one
// function each.
#include "monitoring/Trafegus.h"

#include "monitoring/IntegracaoRest.h"
#include "monitoring/RavexJson_p.h"

#include "db/Query.h"
#include "net/Json.h"
#include "text/Numbers.h"

using namespace Qt::StringLiterals;
using monitoring::Json;

namespace monitoring {

namespace {

// clang-format off
constexpr auto kGravaVeiculo = uR"(
    UPDATE velka_fro.equipamento SET id_integracao_trafegus = :id
     WHERE codigo_equipamento = :chave)";
// Trafegus keeps drivers and assistants in two registries, so a person has one id in each.
constexpr auto kGravaMotorista = uR"(
    UPDATE velka_rh.funcionario SET id_motorista_trafegus = :id WHERE id_entidade = :chave)";
constexpr auto kGravaAjudante = uR"(
    UPDATE velka_rh.funcionario SET id_ajudante_trafegus = :id WHERE id_entidade = :chave)";
// clang-format on

enum class Parte { Veiculo, Motorista, Ajudante, Transportador };
enum class Cor { Preto, Verde };

// One member of a registration or update body: its name and the column it comes from, or a
// fixed text.
struct Membro {
    const char16_t *nome;
    const char16_t *coluna; // nullptr: `fixo`
    const char16_t *fixo = nullptr;
};

std::optional<Json> lerJson(const QString &texto)
{
    return monitoring::lerJson(texto, u"Trafegus"_s);
}

// What the look-up needs of its answer, read as it is parsed with nothing built (an answer may
// be tens of megabytes): whether it is JSON, whether an object, and the member `nome` of the
// object itself when it is a string or a number, as membroTopo reads it.
struct Topo {
    bool json = false, objeto = false;
    QString membro;
};

class LeituraTopo : public nlohmann::json_sax<Json> {
public:
    explicit LeituraTopo(const std::string &nome)
        : m_nome(nome)
    {
    }
    Topo topo;

    bool null() override { return valor({}); }
    bool boolean(bool) override { return valor({}); }
    bool number_integer(number_integer_t v) override { return numero(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return numero(Json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return numero(Json(v)); }
    bool string(string_t &v) override
    {
        return m_nivel == 1 ? valor(QString::fromStdString(v)) : true;
    }
    bool binary(binary_t &) override { return valor({}); }
    bool key(string_t &k) override
    {
        if (m_nivel == 1) m_eNome = k == m_nome;
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (m_nivel == 0) topo.objeto = true;
        valor({});
        ++m_nivel;
        return true;
    }
    bool end_object() override { return --m_nivel, true; }
    bool start_array(std::size_t) override
    {
        valor({});
        ++m_nivel;
        return true;
    }
    bool end_array() override { return --m_nivel, true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    bool numero(const Json &v) { return m_nivel == 1 ? valor(textoJson(v)) : true; }
    // A member of the object itself; a later one of the same name wins, as in the parsed value.
    bool valor(const QString &texto)
    {
        if (m_nivel == 1 && topo.objeto && m_eNome) topo.membro = texto;
        return true;
    }

    std::string m_nome;
    int m_nivel = 0;
    bool m_eNome = false;
};

Topo lerTopo(const QString &texto, const std::string &nome)
{
    LeituraTopo leitura(nome);
    const auto *p = reinterpret_cast<const char16_t *>(texto.utf16());
    leitura.topo.json = Json::sax_parse(p, p + texto.size(), &leitura);
    if (!leitura.topo.json) leitura.topo = {};
    return leitura.topo;
}

// A member of the answer object itself, not searched deeper.
QString membroTopo(const std::optional<Json> &j, const std::string &nome)
{
    if (!j || !j->is_object() || !j->contains(nome)) return {};
    const Json &v = (*j)[nome];
    // Only a string or a number is an id: null and false are none.
    if (!v.is_string() && !v.is_number()) return {};
    return textoJson(v);
}

} // namespace

// The differences between the parties, one row each. Texts are the ones the user reads.
struct Trafegus::CadastroTrafegus {
    Parte parte;
    const char16_t *chave;        // column of the key the look-up appends to the address
    const char16_t *semChave;     // refusal when the key is empty
    const char16_t *prefixoBusca; // identifiers: prefix + plate or load-list number
    const char16_t *prefixoEnvio;
    bool porPlaca;             // identifiers end in the plate (else the load-list number)
    const char16_t *colunaLog; // the log row's key (nullptr: the load-list number)
    const char16_t *sqlId;     // the id's write-back (nullptr: not stored)
    const char16_t *colunaId;  // the row the write-back names

    // Look-up.
    const char16_t *rotuloBusca, *linhaBusca, *encontrado, *naoEncontrado, *falhaBusca;
    Cor corEncontrado, corNaoEncontrado;
    const char16_t *envioFalhaBusca; // the request logged for a failed look-up
    bool topoBusca;                  // the id is the answer's own member "codigo"

    // Registration.
    const char16_t *rotuloEnvio, *linhaEnvio, *raiz, *idEnvio, *enviado, *falhaEnvio;
    std::vector<Membro> membros;
    bool erroTopo;          // the refusal's text is the answer's own "error" member as JSON
    bool textoNaoJsonFalha; // an answer that is no JSON is a failure (else a refusal)

    // Update.
    const char16_t *rotuloAtualiza, *linhaAtualiza, *linhaAtualiza2, *falhaAtualiza;
    const char16_t *chaveAtualiza, *idAtualiza;
    std::vector<Membro> membrosAtualiza;
    bool topoAtualiza;
};

namespace {

using Cadastro = Trafegus;

// clang-format off
const Cadastro::CadastroTrafegus &cadastroVeiculo()
{
    static const Cadastro::CadastroTrafegus c {
        Parte::Veiculo, u"placa_veiculo", u"Atenção, romaneio sem placa do veículo",
        u"BuscarVeiculo Placa: ", u"EnviarVeiculo Placa: ", true, nullptr,
        kGravaVeiculo, u"codigo_veiculo",
        u"BuscarVeiculo", u"Buscando veículo",
        u"Veículo encontrado, iniciando atualização do veículo",
        u"Veículo não encontrado, iniciando inclusão do veículo",
        u"Atenção! Falha na Busca de Veículo - ", Cor::Verde, Cor::Preto, u"", false,
        u"EnviarVeiculo", u"Enviando veículo", u"veiculo", u"codigo_veiculo",
        u"Veículo enviado com sucesso!", u"Atenção! Falha no Envio de Veículo - ",
        { { u"placa", u"placa_veiculo" }, { u"tipo_veiculo", u"tipo_rodado" } }, true, true,
        u"AtualizarVeiculo", u"Atualizando veículo", u"Atualizando veículo",
        u"Atenção! Falha na Busca de Veículo - ", u"placa_veiculo", u"codigo",
        { { u"placa", u"placa_veiculo" }, { u"tipo_veiculo", u"tipo_rodado" } }, false,
    };
    return c;
}

const Cadastro::CadastroTrafegus &cadastroMotorista()
{
    static const Cadastro::CadastroTrafegus c {
        Parte::Motorista, u"cpf_cnpj_motorista", u"Atenção, motorista do romaneio sem CPF",
        u"BuscarMotorista Romaneio: ", u"EnviarMotorista Romaneio: ", false,
        u"id_entidade_motorista", kGravaMotorista, u"id_entidade_motorista",
        u"BuscarMotorista", u"Buscando motorista",
        u"Motorista encontrado, iniciando atualização do motorista",
        u"Motorista não encontrado, iniciando inclusão do motorista",
        u"Atenção! Falha na Busca de Motorista - ", Cor::Verde, Cor::Preto, u"", false,
        u"EnviarMotorista", u"Enviando Motorista", u"motorista", u"codigo_motorista",
        u"Motorista enviado com sucesso!", u"Atenção! Falha no Envio do Motorista - ",
        { { u"cpf_motorista", u"cpf_cnpj_motorista" }, { u"nome", u"nome" } }, true, true,
        u"AtualizarMotorista", u"Atualizando motorista", u"Atualizando motorista",
        u"Atenção! Falha na Atualização do Motorista - ", u"id_motorista_trafegus", u"codigo",
        { { u"cpf_motorista", u"cpf_cnpj_motorista" }, { u"nome", u"nome" } }, true,
    };
    return c;
}

const Cadastro::CadastroTrafegus &cadastroAjudante()
{
    static const Cadastro::CadastroTrafegus c {
        Parte::Ajudante, u"cpf_cnpj_entregador", u"Atenção, ajudante do romaneio sem CPF",
        u"BuscarAjudante Romaneio:", u"EnviarAjudante Romaneio: ", false,
        u"id_entidade_entregador", kGravaAjudante, u"id_entidade_entregador",
        u"BuscarAjudante", u"Buscando Ajudante",
        u"Ajudante encontrado, iniciando atualização do ajudante",
        u"Ajudante não encontrado, iniciando inclusão do ajudante",
        u"Atenção! Falha na Busca do Ajudante - ", Cor::Preto, Cor::Verde, u"{}", true,
        u"EnviarAjudante", u"Enviando ajudante", u"ajudante", u"codigo_embarcador",
        u"Ajudante enviado com sucesso!", u"Atenção! Falha no Envio do Ajudante - ",
        { { u"cpf_ajudante", u"cpf_cnpj_entregador" }, { u"nome", u"entregador_nome" } }, false,
        false,
        u"AtualizarAjudante", u"Atualizando judante", u"Atualizando motorista",
        u"Atenção! Falha na Atualização do Ajudante - ", u"cpf_cnpj_entregador",
        u"codigo_embarcador",
        { { u"cpf_ajudante", u"cpf_cnpj_entregador" }, { u"nome", u"entregador_nome" } }, true,
    };
    return c;
}

const Cadastro::CadastroTrafegus &cadastroTransportador()
{
    static const Cadastro::CadastroTrafegus c {
        Parte::Transportador, u"DOCUMENTO_TRANSPORTADOR",
        u"Atenção, transportadora do romaneio sem CNPJ",
        u"BuscarTransportador Romaneio: ", u"EnviarTransportador Romaneio: ", false,
        u"DOCUMENTO_TRANSPORTADOR", nullptr, nullptr,
        u"BuscarTransportador", u"Buscando Transportador", u"Transportador encontrado",
        u"Transportador não encontrado, iniciando inclusão do transportador",
        u"Atenção! Falha na Busca do Transportador - ", Cor::Verde, Cor::Verde, u"{}", false,
        u"EnviarTransportador", u"Enviando Transportador", u"transportador",
        u"codigo_transportador", u"Transportador enviado com sucesso!",
        u"Atenção! Falha no Envio do Transportador - ",
        { { u"documento_transportador", u"DOCUMENTO_TRANSPORTADOR" },
          { u"tipo_pessoa", nullptr, u"pjur" }, { u"nome", u"razao_social" },
          { u"razao_social", u"razao_social" } }, false, false,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {}, false,
    };
    return c;
}
// clang-format on

QString s(const char16_t *t)
{
    return t ? QString::fromUtf16(t) : QString();
}

} // namespace

QString Trafegus::campoCadastro(const CadastroTrafegus &c, const char16_t *coluna) const
{
    db::Query *q = c.parte == Parte::Ajudante ? Q_BuscaAjudanteRomaneio
        : c.parte == Parte::Transportador     ? Q_InserirViagemTrafegus
                                              : Q_Romaneio;
    if (!q->active() || q->isEmpty()) return {};
    return textoValor(q->fieldByName(s(coluna)).value());
}

Resultado Trafegus::buscarCadastro(const CadastroTrafegus &c, const QString &ARecurso)
{
    // The assistant's look-up leaves the outcome message alone and logs every answer before the
    // test.
    const bool ajudante = c.parte == Parte::Ajudante;
    exibirLog(s(c.linhaBusca), clPreto());
    // The assistant's id needs storage that the host gets from an upgrade script.
    if (ajudante)
        exigirColuna(u"velka_rh.funcionario.id_ajudante_trafegus"_s,
            u"hostdb/upgrade/001_id_ajudante_trafegus"_s);
    if (c.parte == Parte::Transportador) abrirQuerysTrafegus();
    if (auto v = checarRegistro(ARecurso, s(c.rotuloBusca)); !v) return v;

    const QString chave = campoCadastro(c, c.chave);
    const QString identificador
        = s(c.prefixoBusca) + (c.porPlaca ? campoCadastro(c, u"placa_veiculo") : textoRomaneio());
    const QString chaveLog = c.colunaLog ? campoCadastro(c, c.colunaLog) : textoRomaneio();
    // Without a key the look-up would ask the bare resource address, whose answer names some
    // other party: refused before anything is sent, and the operation ends there.
    if (chave.trimmed().isEmpty()) {
        // The carrier comes with the trip's row, which a load list without outgoing invoices
        // (or without a carrier) does not have.
        const bool semViagem
            = c.parte == Parte::Transportador && Q_InserirViagemTrafegus->isEmpty();
        return recusa(s(c.rotuloBusca), identificador,
            semViagem ? u"Atenção, romaneio sem notas fiscais de saída ou sem transportadora"_s
                      : s(c.semChave))
            .encerrado();
    }
    const QString endereco = recurso() + codificarUrl(chave);
    // Any failure of the look-up, the registration it led to included, is the look-up's.
    const Passo passo { .chamada = { "GET", endereco, "{}" },
        .rotulo = s(c.rotuloBusca),
        .envio = s(c.envioFalhaBusca),
        .pendente = identificador,
        .linha = s(c.falhaBusca) };
    return executarPasso(passo, [&](const Resposta &r) {
        // Only an answer of the provider can say "not found": no answer, a redirect that was not
        // followed and a server error fail the look-up, so the party is not registered again.
        if (const QString e = falhaDaRespostaHttp(r.status); !e.isEmpty()) return falha(e);
        const Topo json = lerTopo(r.texto, "codigo");
        // A text that is no JSON (a web server's page, nothing at all) is no answer of Trafegus.
        if (!json.json)
            return falha(u"Falha de Comunicação, a resposta do serviço não veio no formato "
                         u"esperado, verifique a URL no Cadastro de API"_s);
        if (!json.objeto) return falha();
        if (ajudante)
            GravarLogIntegracao(
                ARecurso, 2, identificador, r.texto, endereco, chaveLog, r.status, kSucesso);
        const QString codigo = idJson(r.texto, u"codigo"_s);
        if (!codigo.isEmpty()) {
            exibirLog(s(c.encontrado), c.corEncontrado == Cor::Verde ? clVerde() : clPreto());
            if (!ajudante) {
                GravarLogIntegracao(
                    ARecurso, 2, identificador, r.texto, endereco, chaveLog, r.status, kSucesso);
            }
            if (c.sqlId) {
                const QString id = c.topoBusca ? json.membro : codigo;
                if (id.isEmpty()) return falha();
                gravarId(c.sqlId, id, campoCadastro(c, c.colunaId).toDouble());
            }
            return Resultado::feito();
        }
        exibirLog(s(c.naoEncontrado), c.corNaoEncontrado == Cor::Verde ? clVerde() : clPreto());
        const Resultado enviado = enviarCadastro(c, s(c.rotuloEnvio));
        // A registration Trafegus refused ends the operation as it is; one that failed is the
        // look-up's failure, with the error's text where one was raised.
        if (enviado.estado == Resultado::Estado::Encerrado) return enviado;
        if (!enviado) return falha(enviado);
        return Resultado::feito();
    });
}

Resultado Trafegus::enviarCadastro(const CadastroTrafegus &c, const QString &ARecurso)
{
    exibirLog(s(c.linhaEnvio), clPreto());
    if (auto v = checarRegistro(ARecurso, s(c.rotuloEnvio)); !v) return v;
    Json objeto = Json::object();
    for (const Membro &m : c.membros)
        objeto[QString::fromUtf16(m.nome).toStdString()]
            = (m.coluna ? campoCadastro(c, m.coluna) : s(m.fixo)).toStdString();
    Json raiz = Json::object();
    raiz[QString::fromUtf16(c.raiz).toStdString()] = Json::array({ objeto });
    const QByteArray corpo = QByteArray::fromStdString(raiz.dump());
    const QString envio = QString::fromUtf8(corpo);
    const QString identificador
        = s(c.prefixoEnvio) + (c.porPlaca ? campoCadastro(c, u"placa_veiculo") : textoRomaneio());
    const QString chaveLog = c.colunaLog ? campoCadastro(c, c.colunaLog) : textoRomaneio();
    const bool ajudante = c.parte == Parte::Ajudante;
    const bool paraOperacao = !ajudante; // a refused assistant lets the operation go on
    const bool registraRecusa = c.parte != Parte::Veiculo;

    // The red line names why nothing arrived; a refused answer is named by the line alone.
    const Passo passo { .chamada = { "POST", recurso(), corpo },
        .rotulo = s(c.rotuloEnvio),
        .envio = envio,
        .pendente = identificador,
        .linha = s(c.falhaEnvio),
        .motivo = Passo::Motivo::SemResposta };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha(); // nothing arrived, or nothing usable
        const auto json = lerJson(r.texto);
        if (json && !json->is_object()) return falha();
        if (!json && c.textoNaoJsonFalha) return falha();
        QString erro;
        if (c.erroTopo) {
            if (json && json->contains("error")) {
                if (c.parte == Parte::Motorista && !(*json)["error"].is_array()) return falha();
                erro = QString::fromStdString((*json)["error"].dump());
            }
        } else {
            erro = getCamposJsonString(r.texto, u"error"_s);
        }
        if (ajudante)
            GravarLogIntegracao(
                ARecurso, 0, identificador, r.texto, envio, chaveLog, r.status, kSucesso);
        const QString id = idJson(r.texto, s(c.idEnvio));
        if (!id.isEmpty()) {
            if (c.sqlId) gravarId(c.sqlId, id, campoCadastro(c, c.colunaId).toDouble());
            if (!ajudante) {
                GravarLogIntegracao(
                    ARecurso, 0, identificador, r.texto, envio, chaveLog, r.status, kSucesso);
            }
            exibirLog(s(c.enviado), clVerde());
            return Resultado::feito(id);
        }
        // Refused by Trafegus: the red line and (but for the vehicle) the row are all; the
        // operation ends there, but after the assistant.
        exibirLog(u"Falha! "_s + erro, clVermelho());
        if (registraRecusa)
            GravarLogIntegracao(ARecurso, 0, identificador, r.texto, envio, chaveLog, 999, kFalha);
        if (!paraOperacao) return Resultado::feito();
        return falhaMostrada();
    });
}

Resultado Trafegus::atualizarCadastro(const CadastroTrafegus &c, const QString &ARecurso)
{
    exibirLog(s(c.linhaAtualiza), clPreto());
    if (auto v = checarRegistro(ARecurso, s(c.rotuloAtualiza)); !v) return v;
    Json objeto = Json::object();
    for (const Membro &m : c.membrosAtualiza)
        objeto[QString::fromUtf16(m.nome).toStdString()]
            = (m.coluna ? campoCadastro(c, m.coluna) : s(m.fixo)).toStdString();
    const QByteArray corpo = QByteArray::fromStdString(objeto.dump());
    const QString envio = QString::fromUtf8(corpo);
    const QString endereco = recurso() + codificarUrl(campoCadastro(c, c.chaveAtualiza));
    const QString identificador = c.porPlaca ? campoCadastro(c, u"placa_veiculo") : textoRomaneio();
    const QString chaveLog = c.colunaLog ? campoCadastro(c, c.colunaLog) : textoRomaneio();
    const Passo passo { .chamada = { "PUT", endereco, corpo },
        .rotulo = s(c.rotuloAtualiza),
        .envio = envio,
        .pendente = identificador,
        .linha = s(c.falhaAtualiza) };
    return executarPasso(passo, [&](const Resposta &r) {
        if (r.status == 0) return falha();
        const auto json = lerJson(r.texto);
        if (json && !json->is_object()) return falha();
        if (r.status != 200) return Resultado::feito();
        exibirLog(s(c.linhaAtualiza2), clPreto());
        const QString id = c.topoAtualiza
            ? membroTopo(json, QString::fromUtf16(c.idAtualiza).toStdString())
            : idJson(r.texto, s(c.idAtualiza));
        if (id.isEmpty()) {
            if (c.topoAtualiza) return falha();
        } else if (c.sqlId) {
            gravarId(c.sqlId, id, campoCadastro(c, c.colunaId).toDouble());
        }
        GravarLogIntegracao(
            ARecurso, 1, identificador, r.texto, envio, chaveLog, r.status, kSucesso);
        return Resultado::feito(id);
    });
}

Resultado Trafegus::BuscarVeiculoTrafegus(const QString &ARecurso)
{
    return buscarCadastro(cadastroVeiculo(), ARecurso);
}
Resultado Trafegus::EnviarVeiculoTrafegus(const QString &ARecurso)
{
    return enviarCadastro(cadastroVeiculo(), ARecurso);
}
Resultado Trafegus::BuscarMotorista(const QString &ARecurso)
{
    return buscarCadastro(cadastroMotorista(), ARecurso);
}
Resultado Trafegus::EnviarMotorista(const QString &ARecurso)
{
    return enviarCadastro(cadastroMotorista(), ARecurso);
}
Resultado Trafegus::BuscarAjudante(const QString &ARecurso)
{
    return buscarCadastro(cadastroAjudante(), ARecurso);
}
Resultado Trafegus::EnviarAjudante(const QString &ARecurso)
{
    return enviarCadastro(cadastroAjudante(), ARecurso);
}
Resultado Trafegus::BuscarTransportador(const QString &ARecurso)
{
    return buscarCadastro(cadastroTransportador(), ARecurso);
}
Resultado Trafegus::EnviarTransportador(const QString &ARecurso)
{
    return enviarCadastro(cadastroTransportador(), ARecurso);
}
Resultado Trafegus::AtualizarVeiculo(const QString &ARecurso)
{
    return atualizarCadastro(cadastroVeiculo(), ARecurso);
}
Resultado Trafegus::AtualizarMotorista(const QString &ARecurso)
{
    return atualizarCadastro(cadastroMotorista(), ARecurso);
}
Resultado Trafegus::AtualizarAjudante(const QString &ARecurso)
{
    return atualizarCadastro(cadastroAjudante(), ARecurso);
}

} // namespace monitoring
