#pragma once
// Taxpayer-registry look-up: whether a company (CNPJ and state) is registered and enabled in
// the state registry, with the registry's data about it. A hidden worker (ConsultaCNPJ) for the
// registry check of selected orders, and a small dialog (ConsultaNovoCNPJ). Replies are cached
// for a day in VELKA.CACHE_CADASTRO.
//
// The registry is reached, by the current company's NF-e parameters, through the e-document
// manager's HTTP API or directly through the state's NF-e web service (nfe/RegistryQuery.h,
// configured by nfeConfig.ini in the executable's folder). No look-up raises: every outcome is
// a result code, with the reason in XMLCadastro.MotivoRetorno.

#include "ui/Form.h"

#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TF_CEP;

enum TTipoDocumentoConsulta { tdCNPJ, tdIE, tdCPF };

struct TXMLCadastro {
    QString XML;
    QString SituacaoRetorno;
    QString MotivoRetorno;
    QString SituacaoCadastro;
    QString Nome;
    QString Fantasia;
    QString CNPJ;
    QString IE;
    QString Endereco;
    QString Numero;
    QString Bairro;
    QString Cidade;
    QString CEP;
    QString UF;
    QString RegimeApuracao;
    QString CNAE;
    // No registry answer was had: the network, the service, the database or the configuration
    // failed, or the answer was not a registry reply.
    bool FalhaComunicacao = false;
};

// The folder of nfeConfig.ini: the running executable's unless set (empty resets).
void setNfeConfigFolder(const QString &folder);
QString nfeConfigPath();

namespace db {
class Dialect;
}

// The statement that keeps a registry reply in the cache (:cnpj, :uf, :xml), in place of the
// CNPJ's earlier replies: a PL/SQL block on Oracle, one statement on PostgreSQL.
QString cacheWriteSql(const db::Dialect &dialect);

// The text with its character references (&amp;, &#231;, &#xE7;, &ccedil;, ...) decoded in
// one pass; an unknown or malformed reference stays as it is.
QString DecodificaReferencias(const QString &text);

class TF_SEFAZ : public ui::Form {
    Q_OBJECT
public:
    explicit TF_SEFAZ(QWidget *parent = nullptr);
    ~TF_SEFAZ() override;

    TXMLCadastro XMLCadastro;

    // 0 registered and enabled, 1 registered and not enabled, -1 the registry answered that the
    // CNPJ is not registered (259), 9 not consulted: no registry answer, one that cannot be
    // read, any other rejection (see FalhaComunicacao), or a CNPJ or state the registry would
    // refuse, which is not sent.
    int ConsultaCNPJ(double CodigoEmpresa, const QString &CNPJ, const QString &UF);
    // The dialog for the CNPJ; its result (also 3 for a postal code that is not found).
    int ConsultaNovoCNPJ(double CodigoEmpresa, const QString &CNPJ);
    void Inicializa(double CodigoEmpresa);
    QString NomeDocumento() const;

    // From iniciaLote to encerraLote, a run of many look-ups (the registry check) reads the
    // company's row and nfeConfig.ini once and keeps the cache's statements prepared: none of it
    // changes while the run lasts, and read at every look-up it cost more than the registry's
    // answer. Within the run a reply to keep is not written by the look-up: its caller writes it
    // with its own statement (respostaAGuardar), and encerraLote keeps one left unclaimed.
    void iniciaLote();
    void encerraLote();
    // Within a run: the cache's rows of a day of these CNPJs read at once (one statement per
    // thousand), for their look-ups that follow, in place of the rows of the read before. A CNPJ
    // not read so, or whose read failed, is looked up in the table at its question.
    void leCache(const QStringList &cnpjs);
    // The reply the run's last look-up leaves to keep in the cache, as its statements write it:
    // the CNPJ as asked, the state, the reply.
    struct RespostaAGuardar {
        QString cnpj, uf, xml;
    };
    std::optional<RespostaAGuardar> respostaAGuardar() const;
    // That reply kept by the caller with its own writes (true), or to be written now on its own,
    // as a look-up outside a run writes it (false: a failure there leaves the answer as it is).
    // Returns whether it is kept. Raises only when there is no database.
    bool respostaGuardada(bool comOPedido);

    static bool FindString(const QString &sSubString, const QString &sString);
    static QString GetValueTag(const QString &sTag, const QString &sXML);

    QComboBox *cmbUF;
    QLabel *LTipoDocumento;
    QLineEdit *edDocumento;
    QPushButton *cxButton1;
    QLabel *LProgresso;
    QWidget *Panel1;
    QLabel *L_nome;
    QRadioButton *R_endereco1;
    QRadioButton *R_endereco2;
    QLabel *L_cep;
    QPushButton *b_confirmar;

public slots:
    void cxButton1Click();
    void b_confirmarClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Discards a typed character (true); navigation keys go on to the list.
    bool cmbUFKeyPress(QKeyEvent *event);

private:
    struct Lote;
    struct Consulta; // one look-up's steps
    void consultaCadastroSefaz(const QString &cnpj, const QString &uf, TXMLCadastro &cadastro);
    void progresso(const QString &text);
    void mostraCadastro();

    double _CodigoEmpresa = 0;
    TTipoDocumentoConsulta _TipoDocumento = tdCNPJ;
    QString _Documento;
    int _Resultado = -1;
    TF_CEP *_F_CEP = nullptr;
    int v_Height = 0;
    std::unique_ptr<Lote> lote_;
};
