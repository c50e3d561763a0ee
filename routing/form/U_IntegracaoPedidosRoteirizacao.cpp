#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "routing/form/CargaInicialPage.h"
#include "routing/form/PeriodEdits.h"
#include "routing/form/RoteirizadosPage.h"
#include "routing/form/U_RoteirizadosDetalhes.h"
#include "routing/plannerfiles/PlannerTextFiles.h"
#include "routing/plannerfiles/RunBookkeeping.h"

#include "db/Query.h"
#include "framework/C_ExportacaoGrid.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/Exception.h"
#include "framework/GridStyles.h"
#include "framework/NumEdit.h"
#include "framework/U_Funcoes.h"
#include "text/Characters.h"
#include "text/DateTime.h"
#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Child.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

TF_IntegracaoPedidosRoteirizacao *F_IntegracaoPedidosRoteirizacao = nullptr;

namespace {

// ---- statements -----------------------------------------------------------------------------

// Companies the session's login may work with. %1: VELKA.PERMISSAO_EMPRESA of the code.
constexpr auto kEmpresas = R"(SELECT /*PRG #9009*/ E.CODIGO_EMPRESA,
       TO_CHAR(E.CODIGO_EMPRESA, '09') || ' - ' || COALESCE(E.RAZAO_SOCIAL, '') RAZAO_SOCIAL
  FROM VELKA_FIS.EMPRESA E
 WHERE %1 = 1
 ORDER BY 2)";

constexpr auto kParametros
    = R"(SELECT * FROM VELKA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA)";

// The three amounts of an order, summed over its items (%PEDIDOS%: which orders), each item's
// value rounded to cents before the sum, volume and weight as they are; only orders with an item
// not yet labelled (ROTULO null) have a row.
constexpr auto kTotaisPedido = R"(SELECT I.SEQUENCIAL_PEDIDO,
       SUM(CASE WHEN I.EXPEDIDO = 1 THEN COALESCE(NULLIF(I.QUANTIDADE_EXPEDIDO, 0), I.QUANTIDADE)
                      WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(I.QUANTIDADE, 1)
                      WHEN I.QUANTIDADE / NULLIF(COALESCE(PR.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO, 0), 0) >= 1
                      THEN I.QUANTIDADE / COALESCE(PR.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO)
                      ELSE 1 END) TOTAL_QTDE,
       SUM(CASE WHEN I.EXPEDIDO = 1 AND COALESCE(I.MODO_EMBARQUE, ' ') <> 'B'
                      THEN COALESCE(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE)
                      WHEN PR.TIPO_UNIDADE_MEDIDA = 'U'
                      THEN I.QUANTIDADE * COALESCE(PR.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO, 0)
                      ELSE COALESCE(I.QUANTIDADE, 0) END) TOTAL_PESO,
       SUM(ROUND(COALESCE(
           CASE WHEN I.EXPEDIDO = 1 THEN
                CASE WHEN PR.TIPO_UNIDADE_MEDIDA = 'U'
                          AND COALESCE(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                     THEN COALESCE(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE * PR.PESO_LIQUIDO)
                     WHEN PR.TIPO_UNIDADE_MEDIDA = 'U'
                     THEN COALESCE(NULLIF(I.QUANTIDADE_EXPEDIDO, 0), I.QUANTIDADE)
                     ELSE COALESCE(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE) END
           ELSE
                CASE WHEN PR.TIPO_UNIDADE_MEDIDA = 'U'
                          AND COALESCE(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                     THEN I.QUANTIDADE * PR.PESO_LIQUIDO
                     WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE
                     ELSE COALESCE(I.QUANTIDADE, 0) END
           END * I.VALOR_UNITARIO, 0), 2)) VALOR_TOTAL
  FROM VELKA_VEN.ITEM_PEDIDO I
  LEFT JOIN VELKA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO
 WHERE I.SEQUENCIAL_PEDIDO IN (%PEDIDOS%)
 GROUP BY I.SEQUENCIAL_PEDIDO
HAVING SUM(CASE WHEN I.ROTULO IS NULL THEN 1 ELSE 0 END) > 0)";

// Which orders the totals are summed for (%PEDIDOS%). The pending and inconsistent lists: the
// company's orders that have no bookkeeping row (so that after a Gerar the orders just sent are
// not summed again). The sent list on Oracle: the company's sent orders.
constexpr auto kPedidosSemRegistro = R"(SELECT IP.SEQUENCIAL_PEDIDO FROM VELKA_VEN.PEDIDO IP
                                WHERE IP.CODIGO_EMPRESA = :CODIGO_EMPRESA
                                  AND NOT EXISTS (SELECT 1 FROM VELKA_VEN.PEDIDO_INTEGRACAO PT
                                                   WHERE PT.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO))";
constexpr auto kPedidosEnviados = R"(SELECT IP.SEQUENCIAL_PEDIDO FROM VELKA_VEN.PEDIDO IP
                                WHERE IP.CODIGO_EMPRESA = :CODIGO_EMPRESA
                                  AND EXISTS (SELECT 1 FROM VELKA_VEN.PEDIDO_INTEGRACAO PT
                                               WHERE PT.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO
                                                 AND PT.SITUACAO_INTEGRACAO = 'E'))";
constexpr auto kJuncaoTotais = "(%TOTAIS%) IT ON IT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO";
// PostgreSQL's sent list sums the items of each order it lists beside the order (a lateral view,
// joined on no condition of its own, which the planner would count again): the work follows the
// orders of the period, not every order the company ever sent, and no estimate of the
// bookkeeping's rows decides the plan. Summed over the company's sent orders (a semi-join with
// the bookkeeping), the list read the items of all of them (300,000 earlier orders made a list of
// 100,000 take 5.7-7.7 s against 2.9), and a bookkeeping believed empty turned the plan into
// nested loops (2.2 times the list with fresh statistics). Each item's product is looked up by
// its key (a view with a row limit, which the planner keeps apart): joined whole, a small
// products table was read again for every order. (The Oracle grammar the checks parse has no
// lateral view: Oracle keeps the semi-join.)
constexpr auto kPedidoDaLinha = "P.SEQUENCIAL_PEDIDO";
constexpr auto kJuncaoTotaisPostgreSQL = "LATERAL (%TOTAIS%) IT ON 1 = 1";
constexpr auto kProduto = "LEFT JOIN VELKA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO";
constexpr auto kProdutoDoItemPostgreSQL
    = R"(LEFT JOIN LATERAL (SELECT PX.* FROM VELKA_VEN.PRODUTO PX
                    WHERE PX.CODIGO_PRODUTO = I.CODIGO_PRODUTO FETCH FIRST 1 ROWS ONLY) PR ON 1 = 1)";

// The address columns come from the delivery place when the order has one.
#define VK_LOCAL(column)                                                                           \
    "CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C." column " ELSE L." column " END"

// Columns of every list up to the customer's code and name.
constexpr auto kColunasPedido = R"(0 SELECIONADO, P.SEQUENCIAL_PEDIDO,
       CASE WHEN P.SITUACAO = 'C' THEN 'S' END PEDIDO_INATIVO,
       P.SITUACAO, %SINTEGRA% P.DATA_EMISSAO, P.DATA_ENTREGA,
       SUBSTR(COALESCE(P.OBSERVACAO, C.NOME_FANTAZIA), 1, 20) OBSERVACAO_PEDIDO,
       COALESCE(P.HORA_FINAL - P.HORA_INICIAL, 20) TEMPO_SERVICO,
       IT.TOTAL_QTDE, IT.TOTAL_PESO, IT.VALOR_TOTAL, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL,
       NULLIF(CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL
            THEN COALESCE(C.ENDERECO, '') || CASE WHEN NULLIF(C.NUMERO, '') IS NOT NULL THEN ', ' || C.NUMERO ELSE '' END
            ELSE COALESCE(L.ENDERECO, '') || CASE WHEN NULLIF(L.NUMERO, '') IS NOT NULL THEN ', ' || L.NUMERO ELSE '' END END, '') ENDERECO,
       %NUMERO%COALESCE()" VK_LOCAL("BAIRRO") R"(, ' ') BAIRRO,
       COALESCE()" VK_LOCAL("CIDADE") R"(, ' ') CIDADE,
       COALESCE()" VK_LOCAL("UF") R"(, ' ') UF,
       COALESCE(UE.NOME, ' ') ESTADO,
       SUBSTR(%SO_NUMERO_CEP%, 1, 10) CEP,
       SUBSTR(%SO_NUMERO_FONE%, 1, 20) TELEFONE,
       SUBSTR(%SO_NUMERO_FONE%, 1, 20) FAX,
       'A' ID_ENTRADA, C.SEQUENCIAL_REGIAO_VENDA, RV.NOME, C.NOME_FANTAZIA, P.SEQUENCIAL_ROMANEIO,
       R.NOME_FANTASIA REPRESENTANTE, %CADASTRO%C.ID_SETOR_ENTREGA,
       SE.DESCRICAO DESCRICAO_SETOR_ENTREGA%ARQUIVO%)";

constexpr auto kNumero = "COALESCE(" VK_LOCAL("NUMERO") ", '0') NUMERO,\n       ";

// Columns of the pending list that the others do not carry.
constexpr auto kColunasCadastro = R"(C.CGC, P.CODIGO_EMPRESA, C.TIPO_PESSOA,
       COALESCE(CP.CONSULTA_SIT_CLIENTE_SEFAZ, 0) CONSULTA_SEFAZ,
       TC.DESCRICAO DESCRICAO_TIPO_CLIENTE, C.INSCRICAO_ESTADUAL, C.E_MAIL, C.CONTATO,
       C.ID_INTEGRACAO_RAVEX, P.CODIGO_REPRESENTANTE, )";

// Joins of every list. %CATEGORIA%: the order category (pending list only). The customer's own
// look-ups are joined to it in parentheses: PostgreSQL then searches two smaller join orders,
// which took its planning from about 25 ms to 6 (the same rows and plan).
constexpr auto kJuncoes = R"(
  FROM VELKA_VEN.PEDIDO P
  JOIN VELKA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA
  LEFT JOIN VELKA_PCP.PARAMETROS PP ON PP.CODIGO_EMPRESA = P.CODIGO_EMPRESA
  JOIN %TOTAIS%
  JOIN (VELKA_FIN.CLIENTE C
        LEFT JOIN VELKA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = C.SEQUENCIAL_REGIAO_VENDA
        LEFT JOIN VELKA_FIN.TIPO_CLIENTE TC ON TC.SEQUENCIAL_TIPO_CLIENTE = C.SEQUENCIAL_TIPO_CLIENTE
        LEFT JOIN VELKA_VEN.SETOR_ENTREGA SE ON SE.ID_SETOR_ENTREGA = C.ID_SETOR_ENTREGA)
    ON C.CODIGO_CLIENTE = COALESCE(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)
  JOIN VELKA_MAT.ESTADO UC ON UC.UF = C.UF
  JOIN VELKA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE%CATEGORIA%%INTEGRACAO%
  LEFT JOIN VELKA_FIN.LOCAL_ENTREGA L ON L.SEQUENCIAL_LOCAL_ENTREGA = P.SEQUENCIAL_LOCAL_ENTREGA
  LEFT JOIN VELKA_MAT.ESTADO UE ON UE.UF = )" VK_LOCAL("UF") R"(
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND %DIA% BETWEEN :DATA_INICIAL AND :DATA_FINAL
   AND (:ID_JANELA_ENTREGA = 0 OR COALESCE(C.ID_JANELA_ENTREGA, 0) = :ID_JANELA_ENTREGA)%FILTROS%
 ORDER BY P.SEQUENCIAL_PEDIDO)";

constexpr auto kCategoria = R"(
  JOIN VELKA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO)";
// The order's bookkeeping row. PostgreSQL looks it up by the order's key beside the order (one
// row at most: the key is unique there), so that the planner takes one row per order whatever
// the bookkeeping's statistics say (a table analysed empty and filled since was believed to hold
// one row, and the plan joined on that belief); Oracle joins it.
constexpr auto kIntegracaoEnviada = R"(
  JOIN VELKA_VEN.PEDIDO_INTEGRACAO PI ON PI.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                                     AND PI.SITUACAO_INTEGRACAO = 'E')";
constexpr auto kIntegracaoEnviadaPostgreSQL = R"(
  JOIN LATERAL (SELECT MAX(PT.NOME_ARQUIVO) NOME_ARQUIVO, COUNT(*) N
                  FROM VELKA_VEN.PEDIDO_INTEGRACAO PT
                 WHERE PT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                   AND PT.SITUACAO_INTEGRACAO = 'E') PI ON PI.N > 0)";

// The date the company's parameters choose.
constexpr auto kDataFiltro = "CASE PA.ROTEIRIZAR_PEDIDOS_FILTRO WHEN 'F' THEN P.DATA_FATURAMENTO "
                             "WHEN 'E' THEN P.DATA_EMISSAO WHEN 'T' THEN P.DATA_ENTREGA END";

// Orders ready for planning and never handed to a planner.
constexpr auto kFiltroPendentes = R"(
   AND P.FECHADO = 1
   AND P.SITUACAO = PA.ROTEIRIZAR_PEDIDOS
   AND P.SITUACAO NOT IN ('C', 'R')
   AND NOT EXISTS (SELECT 1 FROM VELKA_VEN.PEDIDO_INTEGRACAO PX
                    WHERE PX.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)%PRODUCAO%
   AND COALESCE(P.SITUACAO_SINTEGRA, 'N') %SINTEGRA%)";
constexpr auto kFiltroProducao = R"(
   AND (COALESCE(PP.UTILIZA_PRODUCAO_ENCOMENDA, 0) <> 1
        OR COALESCE(P.SITUACAO_PRODUCAO, 'ES') IN ('ES', 'FI')))";

constexpr auto kVerificaClienteIntegrado = R"(SELECT SITUACAO_INTEGRACAO
  FROM VELKA_VEN.CLIENTE_INTEGRACAO WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE)";

// Active delivery windows and "<Todas>" for the search dialog.
constexpr auto kJanelas
    = R"(SELECT * FROM ( SELECT '<Todas>' "Descrição", 0 "Código" FROM DUAL UNION SELECT Descricao "Descrição", ID_JANELA_ENTREGA "Código" FROM VELKA_VEN.JANELA_ENTREGA J WHERE COALESCE(J.ATIVO,0) = 1 ) T )";

constexpr auto kCepLocal = VK_LOCAL("CEP");
#undef VK_LOCAL

// ---- texts ----------------------------------------------------------------------------------

const auto kSelecioneUmPedido
    = u"É necessário selecionar ao menos um pedido. Por favor verifique."_s;
const auto kLocalizando = u"Localizando os pedidos..."_s;
const auto kPreparando = u"Preparando os pedidos marcados..."_s;
const auto kRegistrando = u"Registrando os pedidos enviados..."_s;
// What the form says when the user acts on it during one of its steps.
const auto kAguardeLocalizar = u"Aguarde: os pedidos estão sendo localizados."_s;
const auto kAguardeGerar = u"Aguarde: a geração está em andamento."_s;
const auto kAguardeRetorno = u"Aguarde: o retorno está sendo processado."_s;
const auto kSelecioneUmPedidoOperacao
    = u"OPERAÇÃO NÃO PERMITIDA! É necessário selecionar ao menos um pedido. Por favor verifique."_s;

// A branch whose unit is not part of this build: said plainly, nothing else happens.
[[noreturn]] void notAvailable(const QString &what)
{
    ui::Dialogs::warning(what + u" não está disponível nesta versão da biblioteca."_s);
    ui::silentAbort();
}

// ---- grid columns ---------------------------------------------------------------------------

const ui::GridColumn kSelecao
    = ui::gridColumn("SELECIONADO", "", 24, { .check = true, .align = Qt::AlignHCenter });
const ui::GridColumn kPedido
    = ui::gridColumn("SEQUENCIAL_PEDIDO", "Pedido", 60, { .align = Qt::AlignRight });
const ui::GridColumn kRomaneio
    = ui::gridColumn("SEQUENCIAL_ROMANEIO", "Romaneio", 62, { .align = Qt::AlignRight });
const ui::GridColumn kMotivo = ui::gridColumn("SITUACAO_SINTEGRA", "Motivo", 130);
const ui::GridColumn kRazaoSocial = ui::gridColumn("RAZAO_SOCIAL", "Razão Social", 170);
const ui::GridColumn kNomeFantasia = ui::gridColumn("NOME_FANTAZIA", "Nome Fantasia", 125);
const ui::GridColumn kBairro = ui::gridColumn("BAIRRO", "Bairro", 100);
const ui::GridColumn kCidade = ui::gridColumn("CIDADE", "Cidade", 95);
const ui::GridColumn kVendedor = ui::gridColumn("REPRESENTANTE", "Vendedor", 80);
const ui::GridColumn kSetor = ui::gridColumn("DESCRICAO_SETOR_ENTREGA", "Setor Entrega", 90);
const ui::GridColumn kEmissao = ui::gridColumn("DATA_EMISSAO", "Emissão", 112);
const ui::GridColumn kEntrega = ui::gridColumn("DATA_ENTREGA", "Entrega", 72);
const ui::GridColumn kPeso = ui::gridColumn("TOTAL_PESO", "Peso", 78,
    { .displayFormat = u"##,##0.00"_s,
        .align = Qt::AlignRight,
        .summary = ui::GridColumn::Summary::Sum,
        .summaryFormat = u"##,##0.00"_s });
const ui::GridColumn kVolumes = ui::gridColumn("TOTAL_QTDE", "Volumes", 58,
    { .displayFormat = u"##,##0"_s,
        .align = Qt::AlignRight,
        .summary = ui::GridColumn::Summary::Sum,
        .summaryFormat = u"##,##0"_s });
const ui::GridColumn kArquivo = ui::gridColumn("NOME_ARQUIVO", "Arquivo", 170);
const ui::GridColumn kRegiao = ui::gridColumn("NOME", "Região Venda", 120);

const QList<ui::GridColumn> kColunasPendentes { kSelecao, kPedido, kRomaneio, kRazaoSocial,
    kNomeFantasia, kBairro, kCidade, kVendedor, kSetor, kEmissao, kEntrega, kPeso, kVolumes,
    kRegiao };
const QList<ui::GridColumn> kColunasEnviados { kSelecao, kPedido, kRomaneio, kRazaoSocial,
    kNomeFantasia, kBairro, kCidade, kVendedor, kSetor, kEmissao, kEntrega, kPeso, kVolumes,
    kArquivo };
const QList<ui::GridColumn> kColunasInconsistentes { kPedido, kRomaneio, kMotivo, kRazaoSocial,
    kNomeFantasia, kBairro, kCidade, kVendedor, kSetor, kEmissao, kEntrega, kPeso, kVolumes,
    kRegiao };

// The grid's columns by name prefix (cxGridPendentesDBTV + field), and a hidden column for
// every other field of the list once it has been opened.
void setGridColumns(ui::DataGrid *grid, const QList<ui::GridColumn> &columns)
{
    QList<ui::GridColumn> named = columns;
    for (ui::GridColumn &c : named)
        c.name = grid->objectName() + c.name;
    grid->setColumns(named);
}

void addHiddenColumns(ui::DataGrid *grid)
{
    db::DataSet *ds = grid->dataSet();
    if (!ds || !ds->active()) return;
    bool added = false;
    QList<ui::GridColumn> columns;
    std::set<QString> bound;
    for (int c = 0; c < grid->columnCount(); ++c) {
        columns.append(grid->column(c));
        bound.insert(grid->column(c).fieldName.toUpper());
    }
    for (int f = 0; f < ds->fieldCount(); ++f) {
        const QString name = ds->field(f).fieldName().toUpper();
        if (bound.count(name)) continue;
        columns.append({ .name = grid->objectName() + name,
            .fieldName = name,
            .caption = name,
            .visible = false });
        added = true;
    }
    if (added) grid->setColumns(columns);
}

// Shows the progress panel for a run and hides it on every way out.
class ProgressPanel {
public:
    explicit ProgressPanel(TF_IntegracaoPedidosRoteirizacao *form)
        : form_(form)
    {
        form_->cxProgressBar->setValue(0);
        form_->cxLblProgressBar->clear();
        form_->pnlProgressBar->show();
        ui::processMessages();
    }
    ~ProgressPanel()
    {
        if (form_) form_->pnlProgressBar->hide();
    }
    ProgressPanel(const ProgressPanel &) = delete;
    ProgressPanel &operator=(const ProgressPanel &) = delete;

private:
    QPointer<TF_IntegracaoPedidosRoteirizacao> form_;
};

using routing::dateEdit;
using routing::typedDay;

// An order page: its buttons in a row above its grid on the list.
ui::DataGrid *orderPage(QWidget *tab, const QString &gridName, db::DataSet *list,
    std::initializer_list<ui::SpeedButton *> buttons)
{
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    for (ui::SpeedButton *b : buttons) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(110);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    v->addLayout(bar);
    auto *grid = new ui::DataGrid(gridName, tab);
    grid->setAutoWidth(false);
    grid->setShowFooter(true);
    grid->setDataSet(list);
    // Shift or Ctrl with the arrows or the mouse picks several rows, which Space ticks at once.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows stay where they are when the progress panel takes or gives back its height: only
    // what a resize uncovers is painted, not the whole grid at every Gerar.
    grid->viewport()->setAttribute(Qt::WA_StaticContents);
    useGridStyleSheet(grid, u"Default"_s);
    v->addWidget(grid, 1);
    return grid;
}

// Red text for the orders at these situations, black for the others, except on the current row.
void paintSituations(ui::DataGrid *grid, const QStringList &red)
{
    grid->onCustomDrawCell = [grid, red](ui::CellPaint &p) {
        if (p.focused) return;
        db::DataSet *ds = grid->dataSet();
        const db::Field *f = ds ? ds->findField(u"SITUACAO"_s) : nullptr;
        if (!f) return;
        const QString situacao = ds->valueAt(p.row, f->index()).toString();
        p.text = red.contains(situacao) ? QColor(Qt::red) : QColor(Qt::black);
    };
}

} // namespace

namespace routing {

RoutingHooks &hooks()
{
    static RoutingHooks h;
    return h;
}

namespace {

// The list's statement; `lateral`: the sent list's PostgreSQL form (see kJuncaoTotaisPostgreSQL).
QString listaSql(OrderList list, const db::Dialect &dialect, bool lateral)
{
    const bool pendentes = list == OrderList::Pendentes;
    const bool enviados = list == OrderList::Enviados;
    QString columns = QString::fromUtf8(kColunasPedido);
    columns.replace(u"%SINTEGRA%"_s,
        pendentes ? u"P.SITUACAO_SINTEGRA, "_s
                  : (enviados ? QString() : u"'Bloqueado na SEFAZ' SITUACAO_SINTEGRA, "_s));
    columns.replace(u"%NUMERO%"_s, enviados ? QString() : QString::fromUtf8(kNumero));
    columns.replace(u"%SO_NUMERO_CEP%"_s,
        dialect.functionCall(u"VELKA.SO_NUMERO"_s, { QString::fromUtf8(kCepLocal) }));
    columns.replace(u"%SO_NUMERO_FONE%"_s,
        dialect.functionCall(u"VELKA.SO_NUMERO"_s,
            { dialect.functionCall(u"VELKA_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE"_s,
                { u"C.ID_ENTIDADE"_s, u"NULL"_s }) }));
    columns.replace(u"%CADASTRO%"_s, pendentes ? QString::fromUtf8(kColunasCadastro) : QString());
    columns.replace(u"%ARQUIVO%"_s, enviados ? u",\n       PI.NOME_ARQUIVO"_s : QString());

    QString filters;
    if (!enviados) {
        filters = QString::fromUtf8(kFiltroPendentes);
        filters.replace(
            u"%PRODUCAO%"_s, pendentes ? QString::fromUtf8(kFiltroProducao) : QString());
        filters.replace(u"%SINTEGRA%"_s, pendentes ? u"<> 'B'"_s : u"= 'B'"_s);
    }
    QString joins = QString::fromUtf8(kJuncoes);
    const auto totais = [](const char *juncao, const char *pedidos, const char *produto) {
        return QString::fromUtf8(juncao).replace(u"%TOTAIS%"_s,
            QString::fromUtf8(kTotaisPedido)
                .replace(u"%PEDIDOS%"_s, QString::fromUtf8(pedidos))
                .replace(QString::fromUtf8(kProduto), QString::fromUtf8(produto)));
    };
    joins.replace(u"%TOTAIS%"_s,
        lateral
            ? totais(kJuncaoTotaisPostgreSQL, kPedidoDaLinha, kProdutoDoItemPostgreSQL)
            : totais(kJuncaoTotais, enviados ? kPedidosEnviados : kPedidosSemRegistro, kProduto));
    joins.replace(u"%CATEGORIA%"_s, pendentes ? QString::fromUtf8(kCategoria) : QString());
    joins.replace(u"%INTEGRACAO%"_s,
        enviados ? QString::fromUtf8(lateral ? kIntegracaoEnviadaPostgreSQL : kIntegracaoEnviada)
                 : QString());
    joins.replace(u"%DIA%"_s, dialect.truncDate(QString::fromUtf8(kDataFiltro)));
    joins.replace(u"%FILTROS%"_s, filters);
    return u"SELECT "_s + columns + joins;
}

} // namespace

QString orderListSql(OrderList list, const db::Dialect &dialect)
{
    if (list != OrderList::Enviados) return listaSql(list, dialect, false);
    return dialect.choose(
        listaSql(list, db::Dialect::oracle(), false), listaSql(list, dialect, true));
}

QString companyListSql(const db::Dialect &dialect)
{
    return QString::fromUtf8(kEmpresas).arg(
        dialect.functionCall(u"VELKA.PERMISSAO_EMPRESA"_s, { u"E.CODIGO_EMPRESA"_s }));
}

} // namespace routing

// ---- the form -------------------------------------------------------------------------------

TF_IntegracaoPedidosRoteirizacao::TF_IntegracaoPedidosRoteirizacao(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(u"F_IntegracaoPedidosRoteirizacao"_s);
    setWindowTitle(u"Integração Roteirização"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    buildControls();
    resize(1100, 650);
}

TF_IntegracaoPedidosRoteirizacao::~TF_IntegracaoPedidosRoteirizacao()
{
    runDestroy();
    // The variable never refers to a freed form.
    if (F_IntegracaoPedidosRoteirizacao == this) F_IntegracaoPedidosRoteirizacao = nullptr;
}

void TF_IntegracaoPedidosRoteirizacao::buildControls()
{
    buildQueries();
    buildToolbar();
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pgPrincipal = ui::child<QTabWidget>(clientArea(), u"pgPrincipal"_s);
    column->addWidget(pgPrincipal, 1);
    tabPedidos = ui::child<QWidget>(pgPrincipal, u"tabPedidos"_s);
    tbCargaInicial = ui::child<QWidget>(pgPrincipal, u"tbCargaInicial"_s);
    pgPrincipal->addTab(tabPedidos, u"Pedidos"_s);
    pgPrincipal->addTab(tbCargaInicial, u"Carga Inicial"_s);
    buildCargaInicialPage();
    buildPedidosPage();
    buildProgressPanel();
    connectHandlers();
}

void TF_IntegracaoPedidosRoteirizacao::buildQueries()
{
    auto query = [this](const QString &name) {
        return ui::child<db::Query>(this, name, db::Query::LateBound {}, u"Data_Base"_s);
    };
    Q_Empresa = query(u"Q_Empresa"_s);
    Q_Parametros = query(u"Q_Parametros"_s);
    Q_Pedidos = query(u"Q_Pedidos"_s);
    Q_PedidosEnviados = query(u"Q_PedidosEnviados"_s);
    Q_PedidosInconsistente = query(u"Q_PedidosInconsistente"_s);
    Q_AtualizaPedidoIntegracao = query(u"Q_AtualizaPedidoIntegracao"_s);
    Q_VerificaClienteIntegrado = query(u"Q_VerificaClienteIntegrado"_s);
    Q_AtualizaClienteIntegracao = query(u"Q_AtualizaClienteIntegracao"_s);
    qryRemessaCliente = query(u"qryRemessaCliente"_s);
    qryRemessaPedido = query(u"qryRemessaPedido"_s);
    qryRemessaProduto = query(u"qryRemessaProduto"_s);
    qryRemessaItensPedido = query(u"qryRemessaItensPedido"_s);
    qryRemessaVeiculo = query(u"qryRemessaVeiculo"_s);
    Q_Parametros->setSql(QString::fromUtf8(kParametros));
    Q_VerificaClienteIntegrado->setSql(QString::fromUtf8(kVerificaClienteIntegrado));
}

void TF_IntegracaoPedidosRoteirizacao::buildToolbar()
{
    // Localizar, Gerar and Processar Retorno before Sair.
    B_Localizar = toolButton(u"B_Localizar"_s, u"&Localizar"_s, this, u"Localizar Pedidos"_s);
    B_Gerar = toolButton(u"B_Gerar"_s, u"&Gerar"_s, this, u"Gerar Arquivo Exportação"_s);
    B_ProcessarRetorno = toolButton(
        u"B_ProcessarRetorno"_s, u"&Processar Retorno"_s, this, u"Processar Arquivo de Retorno"_s);
    for (ui::SpeedButton *b : { B_Localizar, B_Gerar, B_ProcessarRetorno }) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        strip.addButton(b);
    }
    B_ProcessarRetorno->setMinimumWidth(120);
    strip.addButton(B_Sair); // moves it after the others
}

void TF_IntegracaoPedidosRoteirizacao::buildCargaInicialPage()
{
    // The page of the initial loads; its period is set at show.
    cargaInicial = new CargaInicialPage(tbCargaInicial);
    auto *row = new QVBoxLayout(tbCargaInicial);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(cargaInicial);
    cxDtInicialCargaDados = cargaInicial->cxDtInicialCargaDados;
    cxDtFinalCargaDados = cargaInicial->cxDtFinalCargaDados;
    cargaInicial->empresa = [this] { return codigoEmpresa(); };
    cargaInicial->layout = [this] { return layout(); };
    cargaInicial->pasta = [this] { return exportFolder(); };
    cargaInicial->caption = [this] { return windowTitle(); };
    cargaInicial->progress.show = [this](int position, int maximum, const QString &label) {
        pnlProgressBar->show();
        progress(position, maximum, label);
    };
    cargaInicial->progress.hide = [this] { pnlProgressBar->hide(); };
}

void TF_IntegracaoPedidosRoteirizacao::buildPedidosPage()
{
    auto *pedidos = new QVBoxLayout(tabPedidos);
    pedidos->setContentsMargins(4, 4, 4, 4);
    pnlTop = ui::child<QWidget>(tabPedidos, u"pnlTop"_s);
    pedidos->addWidget(pnlTop);
    buildFilterPanel();
    pgPedidos = ui::child<QTabWidget>(tabPedidos, u"pgPedidos"_s);
    pedidos->addWidget(pgPedidos, 1);
    tabPedidoPendente = ui::child<QWidget>(pgPedidos, u"tabPedidoPendente"_s);
    tabPedidosInconsistente = ui::child<QWidget>(pgPedidos, u"tabPedidosInconsistente"_s);
    tabPedidoEnviado = ui::child<QWidget>(pgPedidos, u"tabPedidoEnviado"_s);
    tabPedidoRoteirizado = ui::child<QWidget>(pgPedidos, u"tabPedidoRoteirizado"_s);
    pgPedidos->addTab(tabPedidoPendente, u"Pendentes"_s);
    pgPedidos->addTab(tabPedidosInconsistente, u"Inconsistentes"_s);
    pgPedidos->addTab(tabPedidoEnviado, u"Enviados"_s);
    pgPedidos->addTab(tabPedidoRoteirizado, u"Roteirizados"_s);
    buildPendentesPage();
    buildInconsistentesPage();
    buildEnviadosPage();
    buildRoteirizadosPage();
}

void TF_IntegracaoPedidosRoteirizacao::buildFilterPanel()
{
    auto *row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(2, 2, 2, 6);
    // Alt+M and Alt+O reach the company and the period from anywhere on the form (E and P are
    // Enviar's and Processar Retorno's).
    auto *lblEmpresa = ui::child<QLabel>(pnlTop, u"lblEmpresa"_s, u"E&mpresa"_s);
    row->addWidget(lblEmpresa);
    cmbEmpresa = ui::child<QComboBox>(pnlTop, u"cmbEmpresa"_s);
    cmbEmpresa->setMinimumWidth(280);
    lblEmpresa->setBuddy(cmbEmpresa);
    row->addWidget(cmbEmpresa);
    row->addSpacing(12);
    auto *lblPeriodo = ui::child<QLabel>(pnlTop, u"lblPeriodo"_s, u"Perí&odo"_s);
    row->addWidget(lblPeriodo);
    edtDataInicial = dateEdit(pnlTop, u"edtDataInicial"_s);
    edtDataFinal = dateEdit(pnlTop, u"edtDataFinal"_s);
    lblPeriodo->setBuddy(edtDataInicial);
    row->addWidget(edtDataInicial);
    row->addWidget(ui::child<QLabel>(pnlTop, u"lblAte"_s, u"a"_s));
    row->addWidget(edtDataFinal);
    row->addSpacing(12);
    cbJanela = ui::child<QCheckBox>(pnlTop, u"cbJanela"_s, u" &Janela Entrega"_s);
    row->addWidget(cbJanela);
    edtJanela = ui::child<TNumEdit>(pnlTop, u"edtJanela"_s);
    edtJanela->setDecimals(0);
    edtJanela->setShowSeparator(false);
    edtJanela->setAlignment(Qt::AlignRight);
    edtJanela->setFixedWidth(50);
    row->addWidget(edtJanela);
    btnJanela = ui::child<QPushButton>(pnlTop, u"btnJanela"_s, u"..."_s);
    btnJanela->setFixedWidth(26);
    btnJanela->setFocusPolicy(Qt::NoFocus);
    row->addWidget(btnJanela);
    lblJanela = ui::child<QLabel>(pnlTop, u"lblJanela"_s, u"<Todas>"_s);
    lblJanela->setMinimumWidth(140);
    row->addWidget(lblJanela);
    row->addStretch(1);
    setWindowFilterEnabled(false);
}

void TF_IntegracaoPedidosRoteirizacao::buildPendentesPage()
{
    QWidget *tab = tabPedidoPendente;
    b_SelecionarTodos = toolButton(u"b_SelecionarTodos"_s, u"Selecionar &Todos"_s, tab);
    b_DesmarcarTodos = toolButton(u"b_DesmarcarTodos"_s, u"&Desmarcar Todos"_s, tab);
    b_InverterSelecao = toolButton(u"b_InverterSelecao"_s, u"&Inverter Seleção"_s, tab);
    btnExportaExcel = toolButton(
        u"btnExportaExcel"_s, u"E&xcel"_s, tab, u"Gerar arquivo de Conferência no Excel"_s);
    cxGridPendentesDBTV = orderPage(tab, u"cxGridPendentesDBTV"_s, Q_Pedidos,
        { b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao, btnExportaExcel });
    setGridColumns(cxGridPendentesDBTV, kColunasPendentes);
    paintSituations(cxGridPendentesDBTV, { u"C"_s });
}

void TF_IntegracaoPedidosRoteirizacao::buildInconsistentesPage()
{
    // Alt+I is Inverter Seleção on the other pages.
    SpeedButton3 = toolButton(u"SpeedButton3"_s, u"Imp&rimir"_s, tabPedidosInconsistente);
    cxGridInsocnsistentesDBTV = orderPage(tabPedidosInconsistente, u"cxGridInsocnsistentesDBTV"_s,
        Q_PedidosInconsistente, { SpeedButton3 });
    setGridColumns(cxGridInsocnsistentesDBTV, kColunasInconsistentes);
}

void TF_IntegracaoPedidosRoteirizacao::buildEnviadosPage()
{
    QWidget *tab = tabPedidoEnviado;
    b_SelecionarTodosEnviados
        = toolButton(u"b_SelecionarTodosEnviados"_s, u"Selecionar &Todos"_s, tab);
    b_DesmarcarTodosEnviados
        = toolButton(u"b_DesmarcarTodosEnviados"_s, u"&Desmarcar Todos"_s, tab);
    b_InverterSelecaoEnviados
        = toolButton(u"b_InverterSelecaoEnviados"_s, u"&Inverter Seleção"_s, tab);
    SpeedButton1 = toolButton(
        u"SpeedButton1"_s, u"E&xcel"_s, tab, u"Gerar arquivo de Conferência no Excel"_s);
    cxGridEnviadosDBTV = orderPage(tab, u"cxGridEnviadosDBTV"_s, Q_PedidosEnviados,
        { b_SelecionarTodosEnviados, b_DesmarcarTodosEnviados, b_InverterSelecaoEnviados,
            SpeedButton1 });
    setGridColumns(cxGridEnviadosDBTV, kColunasEnviados);
    paintSituations(cxGridEnviadosDBTV, { u"C"_s, u"R"_s });
}

void TF_IntegracaoPedidosRoteirizacao::buildRoteirizadosPage()
{
    auto *v = new QVBoxLayout(tabPedidoRoteirizado);
    v->setContentsMargins(0, 0, 0, 0);
    roteirizados = new RoteirizadosPage(tabPedidoRoteirizado);
    roteirizados->setObjectName(u"RoteirizadosPage"_s);
    v->addWidget(roteirizados);
    // The page reads the company, period and layout chosen now; a period that is not one lists
    // nothing (Localizar says why before the page is asked).
    roteirizados->empresa = [this] { return double(codigoEmpresa()); };
    roteirizados->dataInicial = [this] { return typedDay(edtDataInicial).value_or(0); };
    roteirizados->dataFinal = [this] { return typedDay(edtDataFinal).value_or(0); };
    roteirizados->layout = [this] { return layout(); };
    roteirizados->detalhes = [this] { return detalhes_.data(); };
    roteirizados->caption = [this] { return windowTitle(); };
}

void TF_IntegracaoPedidosRoteirizacao::buildProgressPanel()
{
    // The panel lies over the foot of the client area, in no layout: shown and hidden, it lays
    // nothing out again (in the column, each run's show and hide laid the whole form out and
    // painted it again, over a third of a Gerar of 1,000 orders). It is placed at every resize
    // of the area, and drawn over what it covers.
    pnlProgressBar = ui::child<QWidget>(clientArea(), u"pnlProgressBar"_s);
    pnlProgressBar->setAutoFillBackground(true);
    clientArea()->installEventFilter(this);
    auto *v = new QVBoxLayout(pnlProgressBar);
    v->setContentsMargins(4, 2, 4, 4);
    cxLblProgressBar = ui::child<QLabel>(pnlProgressBar, u"cxLblProgressBar"_s, u"..."_s);
    cxLblProgressBar->setAlignment(Qt::AlignCenter);
    // A longer text does not lay the form out again (and repaint its grids).
    cxLblProgressBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = cxLblProgressBar->font();
    f.setBold(true);
    cxLblProgressBar->setFont(f);
    // Nor does an empty one lay it out smaller: the panel keeps its height for the whole run.
    cxLblProgressBar->setMinimumHeight(cxLblProgressBar->sizeHint().height());
    QPalette p = cxLblProgressBar->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    cxLblProgressBar->setPalette(p);
    cxProgressBar = ui::child<QProgressBar>(pnlProgressBar, u"cxProgressBar"_s);
    cxProgressBar->setTextVisible(false);
    cxProgressBar->setMaximumHeight(14);
    v->addWidget(cxLblProgressBar);
    v->addWidget(cxProgressBar);
    placeProgressPanel();
}

void TF_IntegracaoPedidosRoteirizacao::placeProgressPanel()
{
    const QWidget *area = clientArea();
    const int height = pnlProgressBar->sizeHint().height();
    pnlProgressBar->setGeometry(0, area->height() - height, area->width(), height);
    pnlProgressBar->raise();
}

void TF_IntegracaoPedidosRoteirizacao::connectHandlers()
{
    ui::on(B_Localizar, &QToolButton::clicked, this, [this] { B_LocalizarClick(); });
    ui::on(B_Gerar, &QToolButton::clicked, this, [this] { B_GerarClick(); });
    ui::on(B_ProcessarRetorno, &QToolButton::clicked, this, [this] { B_ProcessarRetornoClick(); });
    // One company everywhere whoever changes the index; and every choice in the list reads the
    // company's parameters, the same company's again too (after IT corrected them), keeping its
    // lists. A choice of another company reads them twice, one small statement.
    ui::on(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this] { cmbEmpresaCloseUp(); });
    ui::on(cmbEmpresa, &QComboBox::activated, this, [this] { cmbEmpresaCloseUp(); });
    ui::on(cbJanela, &QCheckBox::clicked, this, [this] { cbJanelaClick(); });
    ui::on(edtJanela, &QLineEdit::editingFinished, this, [this] { edtJanelaExit(); });
    ui::on(btnJanela, &QPushButton::clicked, this, [this] { btnJanelaClick(); });
    ui::on(pgPedidos, &QTabWidget::currentChanged, this, [this] { pgPedidosChange(); });
    ui::on(pgPrincipal, &QTabWidget::currentChanged, this, [this](int index) {
        // What a running step reads stays as it began: the page comes back.
        if (ui::Step::refuses(this)) {
            const QSignalBlocker quiet(pgPrincipal);
            pgPrincipal->setCurrentWidget(paginaPrincipal_);
            return;
        }
        paginaPrincipal_ = pgPrincipal->currentWidget();
        if (index == pgPrincipal->indexOf(tabPedidos)) tabPedidosShow();
        if (index == pgPrincipal->indexOf(tbCargaInicial)) cargaInicial->pgPrincipalChange();
    });
    // The period too: a text changed during a step (by any means) goes back to the step's.
    for (QLineEdit *edit : { edtDataInicial, edtDataFinal })
        ui::on(edit, &QLineEdit::textChanged, this, [this, edit] {
            if (ui::Step::refuses(this)) {
                const QSignalBlocker quiet(edit);
                edit->setText(periodoAceito_.value(edit));
                return;
            }
            periodoAceito_[edit] = edit->text();
        });
    ui::on(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    ui::on(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    ui::on(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
    ui::on(b_SelecionarTodosEnviados, &QToolButton::clicked, this,
        [this] { b_SelecionarTodosEnviadosClick(); });
    ui::on(b_DesmarcarTodosEnviados, &QToolButton::clicked, this,
        [this] { b_DesmarcarTodosEnviadosClick(); });
    ui::on(b_InverterSelecaoEnviados, &QToolButton::clicked, this,
        [this] { b_InverterSelecaoEnviadosClick(); });
    ui::on(btnExportaExcel, &QToolButton::clicked, this, [this] { btnExportaExcelClick(); });
    ui::on(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    ui::on(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    // F3 in the window code opens the search.
    edtJanela->installEventFilter(this);
}

bool TF_IntegracaoPedidosRoteirizacao::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == clientArea() && event->type() == QEvent::Resize) placeProgressPanel();
    if (watched == edtJanela && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        if (btnJanela->isEnabled()) btnJanela->click();
        return true;
    }
    return TF_Single_Form5::eventFilter(watched, event);
}

void TF_IntegracaoPedidosRoteirizacao::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // One route details dialog for the form's life.
    detalhes_ = new TF_RoteirizadosDetalhes(this);
    detalhes_->parametros = Q_Parametros;
    F_RoteirizadosDetalhes = detalhes_;
    pgPedidos->setCurrentWidget(tabPedidoPendente);
}

void TF_IntegracaoPedidosRoteirizacao::FormDestroy()
{
    if (F_RoteirizadosDetalhes == detalhes_) F_RoteirizadosDetalhes = nullptr;
    delete detalhes_.data();
    TF_Single_Form5::FormDestroy();
}

void TF_IntegracaoPedidosRoteirizacao::FormShow()
{
    TF_Single_Form5::FormShow();

    Q_Empresa->close();
    Q_Empresa->setSql(routing::companyListSql(Q_Empresa->database().dialect()));
    Q_Empresa->open();
    {
        const QSignalBlocker quiet(cmbEmpresa);
        cmbEmpresa->clear();
        for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
            cmbEmpresa->addItem(Q_Empresa->fieldByName(u"RAZAO_SOCIAL"_s).asString(),
                Q_Empresa->fieldByName(u"CODIGO_EMPRESA"_s).asInteger());
        // A session without a current company opens with none chosen.
        int empresa = 0;
        try {
            empresa = EmpresaAtual().toInt();
        } catch (const Exception &) {
        }
        cmbEmpresa->setCurrentIndex(cmbEmpresa->findData(empresa));
        empresaPadrao_ = empresa;
        // An empty combo says why it is empty.
        cmbEmpresa->setPlaceholderText(cmbEmpresa->count() == 0 ? u"<Nenhuma empresa disponível>"_s
                                                                : u"<Escolha a empresa>"_s);
        cmbEmpresa->setToolTip(semEmpresa());
    }
    empresaLida_ = -1; // no list stays from before the show
    cmbEmpresaCloseUp();

    const text::DayCount day = text::dateOf(DataHoraServidor());
    edtDataInicial->setText(text::dateToStr(day - 30));
    edtDataFinal->setText(text::dateToStr(day));
    cxDtInicialCargaDados->setText(text::dateToStr(day - 360));
    cxDtFinalCargaDados->setText(text::dateToStr(day));

    pgPrincipal->setCurrentWidget(tabPedidos);
    paginaPrincipal_ = tabPedidos;
    {
        const QSignalBlocker quiet(pgPedidos); // no list is opened at show
        pgPedidos->setCurrentWidget(tabPedidoPendente);
    }
    paginaPedidos_ = tabPedidoPendente;
    pnlProgressBar->hide();
    try {
        publicaArquivosGerados();
    } catch (const std::exception &) { // tried again by the next Gerar, which says why
    }
}

int TF_IntegracaoPedidosRoteirizacao::codigoEmpresa() const
{
    const QVariant key = cmbEmpresa->currentData();
    return key.isValid() ? key.toInt() : 0;
}

int TF_IntegracaoPedidosRoteirizacao::layout() const
{
    if (!Q_Parametros->active() || Q_Parametros->isEmpty()) return 0;
    return Q_Parametros->fieldByName(u"LAYOUT_EXPORTACAO_DADOS"_s).asInteger();
}

QString TF_IntegracaoPedidosRoteirizacao::exportFolder() const
{
    if (!Q_Parametros->active() || Q_Parametros->isEmpty()) return {};
    return Q_Parametros->fieldByName(u"CAMINHO_GRAVACAO_ARQUIVO_EXP"_s).asString();
}

namespace {

QString fileNames(const QStringList &files)
{
    QStringList shown;
    for (const QString &f : files)
        shown << QDir::toNativeSeparators(f);
    return shown.join(u"\r"_s);
}

// One text or the other, by how many things it speaks of.
QString byCount(qsizetype n, const QString &one, const QString &several)
{
    return n == 1 ? one : several;
}

const auto kPerguntaVolta
    = u"Não: eles ficam como estão, e a pergunta volta na próxima vez que esta "
      u"tela for aberta ou que os arquivos forem gerados."_s;

// The question about a run left as it is, by why it was left; the user's choice.
routing::Settle askAboutRun(const routing::StagedFiles::Left &left)
{
    using Why = routing::StagedFiles::Left::Why;
    const QString files = fileNames(left.files);
    switch (left.why) {
    case Why::Going:
    case Why::Unwritten:
        break;
    case Why::OtherStation:
        return ui::Dialogs::confirm(
                   u"Uma geração da estação %1 pode ainda estar em andamento, ou foi interrompida "
                   u"antes de registrar os pedidos como enviados. Os seus arquivos têm estes "
                   u"nomes:\r%2\r\rSe aquela estação não estiver gerando arquivos agora, eles "
                   u"podem "
                   u"ser excluídos: os seus pedidos continuam pendentes. Excluir esses arquivos "
                   u"agora?\rSim: eles são excluídos. "_s.arg(left.station, files)
                   + kPerguntaVolta)
            ? routing::Settle::Remove
            : routing::Settle::Leave;
    case Why::NotRecorded:
        return ui::Dialogs::confirm(
                   u"Uma geração anterior foi interrompida, e os seus pedidos não estão "
                   u"registrados "
                   u"como enviados: a gravação do registro não terminou, ou os registros foram "
                   u"excluídos depois. Os seus arquivos, que o roteirizador não recebeu, têm estes "
                   u"nomes:\r%1\r\rExcluir esses arquivos agora?\rSim: eles são excluídos, e os "
                   u"pedidos continuam pendentes para serem gerados novamente. "_s.arg(files)
                   + kPerguntaVolta)
            ? routing::Settle::Remove
            : routing::Settle::Leave;
    case Why::Uncertain:
        switch (ui::Dialogs::message(ui::MessageKind::Confirmation,
            u"Uma geração anterior foi interrompida ao registrar os pedidos como enviados, e não "
            u"é possível saber se o registro foi gravado. Os seus arquivos têm estes nomes:\r%1"
            u"\r\rConfira na aba Enviados se os pedidos desses arquivos estão registrados como "
            u"enviados com esse nome.\rSim: os arquivos são gravados com os seus nomes, para o "
            u"roteirizador.\rNão: eles são excluídos.\rCancelar: eles ficam como estão, e a "
            u"pergunta volta na próxima vez que esta tela for aberta ou que os arquivos forem "
            u"gerados."_s.arg(files),
            { ui::Button::Yes, ui::Button::No, ui::Button::Cancel })) {
        case ui::Button::Yes:
            return routing::Settle::Publish;
        case ui::Button::No:
            return routing::Settle::Remove;
        default:
            return routing::Settle::Leave;
        }
    }
    return routing::Settle::Leave;
}

// A settling an earlier opening began and this one finished: what each did.
QString resumedText(const routing::StagedFiles::Resumed &r)
{
    const bool publish = r.settle == routing::Settle::Publish;
    QString text = (publish ? u"Uma geração anterior foi interrompida, e a gravação dos seus "
                              u"arquivos com os seus nomes%1 não terminou da última vez; ela "
                              u"terminou agora."_s
                            : u"Uma geração anterior foi interrompida, e a exclusão dos seus "
                              u"arquivos%1 não terminou da última vez; ela terminou agora."_s)
                       .arg(r.asked ? u", como você respondeu,"_s : QString());
    if (const qsizetype n = r.done.size())
        text += u"\r"_s
            + (publish ? byCount(n, u"Este arquivo já tinha recebido o seu nome:\r"_s,
                   u"Estes arquivos já tinham recebido os seus nomes:\r"_s)
                       : byCount(n, u"Este arquivo já tinha sido excluído:\r"_s,
                           u"Estes arquivos já tinham sido excluídos:\r"_s))
            + fileNames(r.done);
    if (const qsizetype n = r.now.size())
        text += u"\r"_s
            + (publish ? byCount(n, u"Este arquivo recebeu o seu nome agora:\r"_s,
                   u"Estes arquivos receberam os seus nomes agora:\r"_s)
                       : byCount(n, u"Este arquivo foi excluído agora:\r"_s,
                           u"Estes arquivos foram excluídos agora:\r"_s))
            + fileNames(r.now);
    return text;
}

// The lists set aside, each with the files it names and whether their orders are recorded.
QString setAsideText(const std::vector<routing::StagedFiles::SetAside> &lists)
{
    using Why = routing::StagedFiles::SetAside::Why;
    QString text = byCount(qsizetype(lists.size()),
        u"Uma lista de arquivos de geração não pôde ser lida e foi posta de lado, com este "
        u"nome:"_s,
        u"Algumas listas de arquivos de geração não puderam ser lidas e foram postas de lado, "
        u"com estes nomes:"_s);
    for (const routing::StagedFiles::SetAside &l : lists) {
        text += u"\r"_s + QDir::toNativeSeparators(l.list) + u" ("_s
            + (l.why == Why::TooLarge         ? u"grande demais"_s
                    : l.why == Why::OldFormat ? u"de uma versão anterior desta tela"_s
                                              : u"danificada"_s)
            + u")"_s;
        const qsizetype n = l.files.size();
        if (n == 0) {
            text += u"."_s;
            continue;
        }
        text += byCount(n, u". O arquivo que ela nomeia ficou como está, sem ser conferido:\r"_s,
                    u". Os arquivos que ela nomeia ficaram como estão, sem serem conferidos:\r"_s)
            + fileNames(l.files) + u"\r"_s;
        switch (l.commit) {
        case routing::Commit::Through:
            text += byCount(n,
                u"Os pedidos desse arquivo estão registrados como enviados: confira-o e "
                u"renomeie-o, tirando o final \".gerando\" do nome, ou gere os pedidos "
                u"novamente pela aba Enviados."_s,
                u"Os pedidos desses arquivos estão registrados como enviados: confira-os e "
                u"renomeie-os, tirando o final \".gerando\" de cada nome, ou gere os pedidos "
                u"novamente pela aba Enviados."_s);
            break;
        case routing::Commit::NotThrough:
        case routing::Commit::Absent:
            text += byCount(n,
                u"Os pedidos desse arquivo não estão registrados como enviados: ele pode ser "
                u"excluído, e os pedidos continuam pendentes."_s,
                u"Os pedidos desses arquivos não estão registrados como enviados: eles podem ser "
                u"excluídos, e os pedidos continuam pendentes."_s);
            break;
        case routing::Commit::Unknown:
        case routing::Commit::Damaged:
            text += byCount(n,
                u"Não é possível saber se os pedidos desse arquivo estão registrados como "
                u"enviados: confira na aba Enviados."_s,
                u"Não é possível saber se os pedidos desses arquivos estão registrados como "
                u"enviados: confira na aba Enviados."_s);
            break;
        }
    }
    return text;
}

} // namespace

void TF_IntegracaoPedidosRoteirizacao::publicaArquivosGerados()
{
    db::Database &database = Q_AtualizaPedidoIntegracao->database();
    // What the user settled is not said again.
    QSet<QString> chosen;
    const routing::StagedFiles found = routing::publishStagedFiles(
        exportFolder(), [&](const QString &mark) { return routing::commitOf(database, mark); },
        [&](const routing::StagedFiles::Left &left) {
            const routing::Settle answer = askAboutRun(left);
            if (answer != routing::Settle::Leave)
                for (const QString &f : left.files)
                    chosen << f << f.chopped(8); // its name, without ".gerando"
            return answer;
        });
    // A settling finished as an earlier opening began it is said as such.
    for (const routing::StagedFiles::Resumed &r : found.resumed)
        for (const QString &f : r.now)
            chosen << f;
    const auto notChosen = [&](QStringList files) {
        files.removeIf([&](const QString &f) { return chosen.contains(f); });
        return files;
    };
    QStringList said;
    if (const QStringList published = notChosen(found.published); !published.isEmpty())
        said << u"Uma geração anterior foi interrompida depois de registrar os pedidos como "
                u"enviados, antes de terminar de gravar os seus arquivos. Os arquivos foram "
                u"gravados agora:\r"_s
                + fileNames(published);
    if (const QStringList removed = notChosen(found.removed); !removed.isEmpty())
        said << u"Uma geração anterior foi interrompida antes de registrar os pedidos como "
                u"enviados; os arquivos que ela começou a gravar foram excluídos, e os seus "
                u"pedidos continuam pendentes:\r"_s
                + fileNames(removed);
    for (const routing::StagedFiles::Resumed &r : found.resumed)
        said << resumedText(r);
    if (!found.failed.isEmpty())
        said << u"Uma geração anterior foi interrompida, e nem todos os seus arquivos puderam ser "
                u"gravados agora: "_s
                + found.failed.join(u"; "_s)
                + byCount(found.failed.size(),
                    u". Renomeie o arquivo, tirando o final \".gerando\" do nome, ou gere "
                    u"os pedidos novamente pela aba Enviados."_s,
                    u". Renomeie esses arquivos, tirando o final \".gerando\" de cada "
                    u"nome, ou gere os pedidos novamente pela aba Enviados."_s);
    if (!found.notRemoved.isEmpty())
        said << u"Uma geração anterior foi interrompida antes de registrar os pedidos como "
                u"enviados, e nem todos os arquivos que ela começou a gravar puderam ser excluídos "
                u"agora: "_s
                + found.notRemoved.join(u"; "_s)
                + byCount(found.notRemoved.size(), u". Exclua-o quando for possível."_s,
                    u". Exclua-os quando for possível."_s);
    if (const qsizetype n = found.untouched.size())
        said << byCount(n,
                    u"O arquivo abaixo, de uma geração interrompida, não é mais o que ela gravou "
                    u"(foi alterado, substituído ou não pode ser lido) e ficou como está. "
                    u"Confira-o e exclua-o, ou renomeie-o tirando o final \".gerando\":\r"_s,
                    u"Os arquivos abaixo, de uma geração interrompida, não são mais os que ela "
                    u"gravou (foram alterados, substituídos ou não podem ser lidos) e ficaram "
                    u"como estão. Confira cada um e exclua-o, ou renomeie-o tirando o final "
                    u"\".gerando\":\r"_s)
                + fileNames(found.untouched);
    if (!found.setAside.empty()) said << setAsideText(found.setAside);
    bool unwritten = false;
    for (const routing::StagedFiles::Left &left : found.left)
        if (left.why == routing::StagedFiles::Left::Why::Going)
            said << (left.thisStation
                            ? u"Uma geração ainda em andamento neste computador está gravando os "
                              u"arquivos abaixo; eles foram deixados como estão:\r"_s
                            : u"Uma geração da estação %1 ainda está em andamento: os seus "
                              u"arquivos foram deixados como estão:\r"_s.arg(left.station))
                    + fileNames(left.files);
        else if (left.why == routing::StagedFiles::Left::Why::Unwritten) {
            unwritten = true;
            said << byCount(left.files.size(),
                        u"O arquivo abaixo, de uma geração interrompida, ficou como está: o que "
                        u"seria feito com ele não pôde ser gravado na lista da geração (%1), e "
                        u"nada foi feito. Isso volta a ser decidido na próxima vez que esta tela "
                        u"for aberta ou que os arquivos forem gerados:\r"_s,
                        u"Os arquivos abaixo, de uma geração interrompida, ficaram como estão: o "
                        u"que seria feito com eles não pôde ser gravado na lista da geração (%1), "
                        u"e nada foi feito. Isso volta a ser decidido na próxima vez que esta "
                        u"tela for aberta ou que os arquivos forem gerados:\r"_s)
                        .arg(left.reason)
                    + fileNames(left.files);
        }
    if (!found.stationRefused.isEmpty()) said << found.stationRefused;
    if (said.isEmpty()) return;
    if (found.failed.isEmpty() && found.notRemoved.isEmpty() && found.untouched.isEmpty()
        && found.setAside.empty() && !unwritten && found.stationRefused.isEmpty())
        ui::Dialogs::information(said.join(u"\r\r"_s));
    else
        ui::Dialogs::warning(said.join(u"\r\r"_s));
}

QString TF_IntegracaoPedidosRoteirizacao::semEmpresa() const
{
    if (codigoEmpresa() != 0) return {};
    if (cmbEmpresa->count() == 0)
        return u"Nenhuma empresa disponível: o usuário %1 não tem permissão de acesso a "
               u"nenhuma empresa. Peça a permissão ao administrador do sistema."_s.arg(
                   UsuarioAtual());
    if (cmbEmpresa->findData(empresaPadrao_) >= 0)
        return u"Nenhuma empresa escolhida. Escolha a empresa na lista."_s;
    if (empresaPadrao_ == 0)
        return u"Nenhuma empresa escolhida: a sessão não tem empresa padrão. Escolha a empresa "
               u"na lista."_s;
    return u"Nenhuma empresa escolhida: a empresa padrão da sessão (%1) não está entre as "
           u"empresas que o usuário %2 pode usar. Escolha a empresa na lista."_s.arg(
               QString::number(empresaPadrao_), UsuarioAtual());
}

void TF_IntegracaoPedidosRoteirizacao::cmbEmpresaCloseUp()
{
    // During a step the company stays the one it began with, whatever changed the combo.
    if (ui::Step::refuses(this)) {
        const QSignalBlocker quiet(cmbEmpresa);
        cmbEmpresa->setCurrentIndex(cmbEmpresa->findData(empresaLida_));
        return;
    }
    cmbEmpresa->setToolTip(semEmpresa());
    // One company everywhere: the combo's key, Q_Empresa's current row, the parameters.
    const int index = cmbEmpresa->currentIndex();
    if (Q_Empresa->active() && index >= 0) Q_Empresa->setRecNo(index + 1);
    // The orders listed are always the chosen company's: another company's lists go; the same
    // company chosen again keeps its rows and ticks until the next Localizar.
    if (std::exchange(empresaLida_, codigoEmpresa()) != codigoEmpresa())
        for (db::Query *list : { Q_Pedidos, Q_PedidosEnviados, Q_PedidosInconsistente })
            list->close();
    Q_Parametros->close();
    Q_Parametros->param(u"CODIGO_EMPRESA"_s).setKey(codigoEmpresa());
    Q_Parametros->open();
    Q_ParametrosAfterOpen();
}

const routing::PlannerFormat *TF_IntegracaoPedidosRoteirizacao::format() const
{
    return routing::findPlannerFormat(layout());
}

void TF_IntegracaoPedidosRoteirizacao::Q_ParametrosAfterOpen()
{
    const routing::PlannerFormat *f = format();
    const bool retorno = f && f->importReturn;
    B_ProcessarRetorno->setVisible(retorno);
    pgPedidos->setTabVisible(pgPedidos->indexOf(tabPedidoRoteirizado), retorno);
    pgPrincipal->setTabVisible(
        pgPrincipal->indexOf(tbCargaInicial), f && f->initialLoads != nullptr);
    applyLayoutCaptions();
}

void TF_IntegracaoPedidosRoteirizacao::applyLayoutCaptions()
{
    // The captions say what Gerar does for the company chosen now.
    const routing::PlannerFormat *f = format();
    setWindowTitle(f ? QString::fromUtf16(f->caption) : u"Integração Roteirização"_s);
    B_Gerar->setText(f && f->send ? u"&Enviar"_s : u"&Gerar"_s);
}

void TF_IntegracaoPedidosRoteirizacao::setWindowFilterEnabled(bool on)
{
    edtJanela->setEnabled(on);
    QPalette p = edtJanela->palette();
    p.setColor(
        QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtJanela->setPalette(p);
    btnJanela->setEnabled(on);
    lblJanela->setEnabled(on);
}

void TF_IntegracaoPedidosRoteirizacao::cbJanelaClick()
{
    if (ui::Step::refuses(this)) {
        const QSignalBlocker quiet(cbJanela);
        cbJanela->setChecked(!cbJanela->isChecked());
        return;
    }
    setWindowFilterEnabled(cbJanela->isChecked());
    if (!cbJanela->isChecked()) {
        edtJanela->setValue(0);
        lblJanela->setText(u"<Todas>"_s);
    }
}

void TF_IntegracaoPedidosRoteirizacao::edtJanelaExit()
{
    if (ui::Step::refuses(this)) return;
    if (edtJanela->value() <= 0) {
        lblJanela->setText(u"<Todas>"_s);
        return;
    }
    const QVariant d = BuscaValorCampo(u"VELKA_VEN.JANELA_ENTREGA"_s, u"Descricao"_s,
        u"ID_JANELA_ENTREGA"_s, u" COALESCE(ATIVO,0) = 1 "_s, edtJanela->value());
    // A window that does not exist or is inactive still filters by its code (listing nothing).
    lblJanela->setText(
        db::isNull(d) ? u"Janela de entrega não cadastrada ou inativa."_s : d.toString());
}

void TF_IntegracaoPedidosRoteirizacao::btnJanelaClick()
{
    if (ui::Step::refuses(this)) return;
    edtJanela->setFocus();
    const QVariant code
        = F_PesquisaGlobal5->Open(QString::fromUtf8(kJanelas), 2, 1, 1, pgWordSearch, QString());
    if (!code.isValid() || db::isNull(code)) {
        edtJanela->setValue(0);
        lblJanela->setText(u"<Todas>"_s);
        return;
    }
    edtJanela->setValue(code.toDouble());
    edtJanelaExit();
}

void TF_IntegracaoPedidosRoteirizacao::pgPedidosChange()
{
    // A page changed during a step (the wheel over the tabs, a timer) comes back, and lists
    // nothing.
    if (ui::Step::refuses(this)) {
        const QSignalBlocker quiet(pgPedidos);
        pgPedidos->setCurrentWidget(paginaPedidos_);
        return;
    }
    paginaPedidos_ = pgPedidos->currentWidget();
    windowFilterForPage();
    B_LocalizarClick();
}

void TF_IntegracaoPedidosRoteirizacao::windowFilterForPage()
{
    const bool roteirizados = pgPedidos->currentWidget() == tabPedidoRoteirizado;
    cbJanela->setEnabled(!roteirizados);
    setWindowFilterEnabled(!roteirizados && cbJanela->isChecked());
}

void TF_IntegracaoPedidosRoteirizacao::tabPedidosShow()
{
    // Only the user's change of page lists: Pendentes comes back as it was left, with its ticks.
    {
        const QSignalBlocker quiet(pgPedidos);
        pgPedidos->setCurrentWidget(tabPedidoPendente);
    }
    paginaPedidos_ = tabPedidoPendente;
    windowFilterForPage();
}

std::pair<double, double> TF_IntegracaoPedidosRoteirizacao::periodo() const
{
    const auto period = routing::typedPeriod(edtDataInicial, edtDataFinal);
    if (!period) ui::silentAbort();
    return *period;
}

void TF_IntegracaoPedidosRoteirizacao::openList(db::Query *list)
{
    const auto [from, to] = periodo();
    const routing::OrderList kind = list == Q_Pedidos ? routing::OrderList::Pendentes
        : list == Q_PedidosEnviados                   ? routing::OrderList::Enviados
                                                      : routing::OrderList::Inconsistentes;
    list->close();
    if (list->sql().isEmpty())
        list->setSql(routing::orderListSql(kind, list->database().dialect()));
    list->param(u"CODIGO_EMPRESA"_s).setKey(codigoEmpresa());
    list->param(u"DATA_INICIAL"_s).setDate(from);
    list->param(u"DATA_FINAL"_s).setDate(to);
    // Before open: the delivery window.
    list->param(u"ID_JANELA_ENTREGA"_s).setKey(cbJanela->isChecked() ? edtJanela->value() : 0);
    ui::DataGrid *grid = list == Q_Pedidos ? cxGridPendentesDBTV
        : list == Q_PedidosEnviados        ? cxGridEnviadosDBTV
                                           : cxGridInsocnsistentesDBTV;
    // A day's list comes in hundreds of blocks: the text over the grid (Gerar's panel when Gerar
    // reads it again) says how many orders have been read, at the first block and then four
    // times a second, with a pass of the event loop each time, so the window repaints whatever
    // covered it (the step holds the form meanwhile).
    QElapsedTimer sinceShown;
    list->setReadProgress([&](qint64 read) {
        if (sinceShown.isValid() && sinceShown.elapsed() < 250) return;
        sinceShown.start();
        const QString text = kLocalizando + u" %L1 lidos"_s.arg(read);
        if (panelHeld_)
            cxLblProgressBar->setText(text);
        else
            grid->setBusyText(text);
        ui::processMessages();
    });
    const auto quiet = qScopeGuard([list] { list->setReadProgress({}); });
    list->open();
    // After open: the hidden columns of the fields no visible column shows.
    addHiddenColumns(grid);
}

void TF_IntegracaoPedidosRoteirizacao::B_LocalizarClick()
{
    // The list is read with the event loop running (the label, the repaints): no other action
    // of the library's until it has been.
    const ui::Step step(this, kAguardeLocalizar);
    if (!step) return;
    if (const QString why = semEmpresa(); !why.isEmpty()) {
        ui::Dialogs::warning(why);
        ui::silentAbort();
    }
    if (pgPrincipal->currentWidget() == tbCargaInicial) {
        if (!routing::hooks().initialLoadList) notAvailable(u"A carga inicial"_s);
        routing::hooks().initialLoadList(*this);
        return;
    }
    // A day's list takes seconds (100,000 orders: about ten) with nothing painted meanwhile:
    // the page's grid says what the form is doing from the click on, or Gerar's panel when Gerar
    // reads the list again. The grid's label lays nothing out again (the panel, shown and hidden
    // at every list, took a fifth more of the client's work at a thousand orders).
    QWidget *page = pgPedidos->currentWidget();
    ui::DataGrid *grid = page == tabPedidoPendente ? cxGridPendentesDBTV
        : page == tabPedidoEnviado                 ? cxGridEnviadosDBTV
        : page == tabPedidosInconsistente          ? cxGridInsocnsistentesDBTV
                                                   : nullptr;
    if (panelHeld_)
        progress(-1, -1, kLocalizando);
    else if (grid)
        grid->setBusyText(kLocalizando);
    {
        const auto said = qScopeGuard([grid] {
            if (grid) grid->setBusyText({});
        });
        if (page == tabPedidoPendente)
            openList(Q_Pedidos);
        else if (page == tabPedidoEnviado)
            openList(Q_PedidosEnviados);
        else if (page == tabPedidosInconsistente)
            openList(Q_PedidosInconsistente);
        else
            periodo();
        roteirizados->reopen();
    }
    if (panelHeld_) return;
    pnlProgressBar->hide();
    ui::processMessages();
}

// ---- selection ------------------------------------------------------------------------------

namespace {

// Sets SELECIONADO of the rows the grid shows, in display order; `value` gives the new value
// from the old one. The last row shown ends as the current one.
void markVisible(ui::DataGrid *grid, const std::function<int(int)> &value)
{
    // The ticks are what Gerar sends: they stay as they are while a step runs.
    if (ui::Step::refuses(grid)) return;
    db::DataSet *ds = grid->dataSet();
    if (!ds || !ds->active()) return;
    const db::Field *f = ds->findField(u"SELECIONADO"_s);
    if (!f) return;
    const int column = f->index();
    const QList<int> rows = grid->visibleRows();
    for (int row : rows) {
        const QVariant old = ds->valueAt(row, column);
        ds->setValueAt(row, column, value(db::isNull(old) ? 0 : old.toInt()));
    }
    if (!rows.isEmpty()) grid->focusRow(rows.last());
}

} // namespace

void TF_IntegracaoPedidosRoteirizacao::marcaSelecaoPendentes(int Value)
{
    markVisible(cxGridPendentesDBTV, [Value](int) { return Value; });
}

void TF_IntegracaoPedidosRoteirizacao::inverteSelecaoPendentes()
{
    markVisible(cxGridPendentesDBTV, [](int old) { return old == 0 ? 1 : 0; });
}

void TF_IntegracaoPedidosRoteirizacao::marcaSelecaoEnviados(int Value)
{
    markVisible(cxGridEnviadosDBTV, [Value](int) { return Value; });
}

void TF_IntegracaoPedidosRoteirizacao::inverteSelecaoEnviados()
{
    markVisible(cxGridEnviadosDBTV, [](int old) { return old == 0 ? 1 : 0; });
}

int TF_IntegracaoPedidosRoteirizacao::carregaPedidosSelecionados(db::DataSet *DataSet)
{
    if (!DataSet || !DataSet->active() || DataSet->isEmpty()) {
        LimpaClausulaIn(1);
        return 0;
    }
    // The ticked orders read from the rows, then put under the key set-based.
    const int selecionado = DataSet->fieldByName(u"SELECIONADO"_s).index();
    const int pedido = DataSet->fieldByName(u"SEQUENCIAL_PEDIDO"_s).index();
    std::vector<qint64> orders;
    for (int row = 0; row < DataSet->recordCount(); ++row) {
        const QVariant tick = DataSet->valueAt(row, selecionado);
        if (db::isNull(tick) || std::lround(tick.toDouble()) != 1) continue;
        orders.push_back(std::llround(DataSet->valueAt(row, pedido).toDouble()));
    }
    // The walk ends on the last row: the Ravex hand-off reads that row.
    DataSet->last();
    return routing::fillOrderKey(Q_AtualizaPedidoIntegracao->database(), orders, plannerProgress());
}

// ---- exports and printing ---------------------------------------------------------------------

namespace {

// The page's conference workbook: its sheet named after the page's orders ("Pedidos
// Pendentes"), the proposed file after them and the server's day ("Pedidos Pendentes
// 17-12-2026.xlsx").
void exportPage(ui::DataGrid *grid, const QString &folder, const QString &page)
{
    const QString sheet = u"Pedidos "_s + page;
    ExportaGridExcel(grid, folder,
        u"%1 %2.xlsx"_s.arg(
            sheet, text::toDate(text::dateOf(DataHoraServidor())).toString(u"dd-MM-yyyy"_s)),
        sheet);
}

} // namespace

void TF_IntegracaoPedidosRoteirizacao::btnExportaExcelClick()
{
    if (ui::Step::refuses(this)) return;
    if (Q_Pedidos->active() && !Q_Pedidos->isEmpty())
        exportPage(cxGridPendentesDBTV, exportFolder(), u"Pendentes"_s);
}

void TF_IntegracaoPedidosRoteirizacao::SpeedButton1Click()
{
    if (ui::Step::refuses(this)) return;
    if (Q_PedidosEnviados->active() && !Q_PedidosEnviados->isEmpty())
        exportPage(cxGridEnviadosDBTV, exportFolder(), u"Enviados"_s);
}

void TF_IntegracaoPedidosRoteirizacao::SpeedButton3Click()
{
    if (ui::Step::refuses(this)) return;
    if (!Q_PedidosInconsistente->active() || Q_PedidosInconsistente->isEmpty()) {
        ui::Dialogs::plain(
            u"ATENÇÃO! Não existem dados inconsistentes visíveis para a impressão"_s);
        return;
    }
    // PrintGridInconsistentesLink: A4 landscape, 12.7 mm margins, header and footer 6.35 mm from
    // the edge, grey shading, the columns fitted to the page's width (dates and numbers on one
    // line, the texts sharing the rest and wrapping in it).
    ui::BandedReport r = cxGridInsocnsistentesDBTV->toReport(u"Pedidos Inconsistentes"_s);
    r.landscape = true;
    r.marginsMm = { 12.7, 12.7, 12.7, 12.7 };
    r.headerMm = 6.35;
    r.footerMm = 6.35;
    r.greyShading = true;
    r.fitToWidth = true;
    ui::previewReportModeless(r, this, u"PrintGridInconsistentes"_s);
}

// ---- Gerar ------------------------------------------------------------------------------------

routing::PlannerProgress TF_IntegracaoPedidosRoteirizacao::plannerProgress()
{
    routing::PlannerProgress p;
    p.show = [this](int position, int maximum, const QString &label) {
        progress(position, maximum, label);
    };
    p.hide = [this] { pnlProgressBar->hide(); };
    return p;
}

void TF_IntegracaoPedidosRoteirizacao::progress(int position, int maximum, const QString &label)
{
    if (maximum >= 0) cxProgressBar->setMaximum(maximum);
    if (position >= 0) cxProgressBar->setValue(position);
    if (!label.isNull()) cxLblProgressBar->setText(label);
    ui::processMessages();
}

void TF_IntegracaoPedidosRoteirizacao::B_GerarClick()
{
    // Nothing else of the library's, nor the form's close, while the run and its windows go on;
    // nor a second Gerar, even one its own code asks for.
    const ui::Step step(this, kAguardeGerar);
    if (!step) return;
    if (const QString why = semEmpresa(); !why.isEmpty()) {
        ui::Dialogs::warning(why);
        ui::silentAbort();
    }
    const routing::PlannerFormat *f = format();
    const bool sends = f && f->send;
    QWidget *page = pgPedidos->currentWidget();
    // The files' page grid is walked and refilled without being painted, and the panel stays up,
    // until the run ends: the grid is painted once, with the list read again.
    ui::DataGrid *grid = sends      ? nullptr
        : page == tabPedidoPendente ? cxGridPendentesDBTV
        : page == tabPedidoEnviado  ? cxGridEnviadosDBTV
                                    : nullptr;
    const ui::DisplaySuspended still(grid);
    const QScopedValueRollback held(panelHeld_, !sends);
    ProgressPanel panel(this);

    if (sends) {
        // The orders are those ticked in Pendentes, whatever page is shown.
        if (carregaPedidosSelecionados(Q_Pedidos) <= 0) {
            ui::Dialogs::warning(kSelecioneUmPedido);
            ui::silentAbort();
        }
        // The current order after the walk of carregaPedidosSelecionados (the list's last row).
        const double pedido = Q_Pedidos->active() && !Q_Pedidos->isEmpty()
            ? Q_Pedidos->fieldByName(u"SEQUENCIAL_PEDIDO"_s).asFloat()
            : 0;
        f->send({ this, codigoEmpresa(), pedido });
        B_LocalizarClick();
        return;
    }
    if (page != tabPedidoPendente && page != tabPedidoEnviado) return;
    recorded_ = false;
    try {
        if (page == tabPedidoPendente) {
            if (routing::hooks().registryCheck) routing::hooks().registryCheck(*this);
            gerarArquivosPendentes();
        } else {
            gerarArquivosEnviados();
        }
    } catch (...) {
        // Once the orders' bookkeeping has begun the list is read again, also when it failed
        // (and was rolled back): the grid is back on its first row, not where the walk over the
        // list left it. The failure itself is what the user is told about.
        if (recorded_) try {
                B_LocalizarClick();
            } catch (...) {
            }
        throw;
    }
    // One refresh after the bookkeeping (Pendentes: also when nothing was sent).
    if (page == tabPedidoPendente || recorded_) B_LocalizarClick();
}

void TF_IntegracaoPedidosRoteirizacao::gerarArquivosPendentes()
{
    gerarArquivos(Q_Pedidos, cxGridPendentesDBTV, true);
}

void TF_IntegracaoPedidosRoteirizacao::gerarArquivosEnviados()
{
    gerarArquivos(Q_PedidosEnviados, cxGridEnviadosDBTV, false);
}

// A thousand orders in each statement (the most an IN list may hold in Oracle). The keys are
// numbers read from the list, written by this code. An order deleted since it was listed is
// left out.
int routing::fillOrderKey(
    db::Database &database, const std::vector<qint64> &orders, const PlannerProgress &progress)
{
    LimpaClausulaIn(1);
    constexpr size_t kPorComando = 1000;
    qint64 put = 0;
    for (size_t from = 0; from < orders.size(); from += kPorComando) {
        if (progress.show)
            progress.show(int(from), int(orders.size()), from == 0 ? kPreparando : QString());
        QStringList keys;
        for (size_t i = from; i < std::min(orders.size(), from + kPorComando); ++i)
            keys << QString::number(orders[i]);
        db::Query q(database);
        q.setSql(
            u"INSERT INTO VELKA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, P.SEQUENCIAL_PEDIDO "
            u"FROM VELKA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO IN (%1)"_s.arg(keys.join(u", ")));
        q.execSql();
        put += q.rowsAffected();
    }
    return int(put);
}

namespace {

// A row of the orders' or customers' bookkeeping that another station wrote between the check
// for one and the insert: it sent the same orders (or the same customers) a moment ago.
bool sentByAnotherStation(const db::Error &e)
{
    if (e.sqlState() == u"23505") return true;
    for (const db::DiagnosticRecord &r : e.diagnostics().records)
        if (r.message.contains(QLatin1String("ORA-00001"))) return true;
    return false;
}

const auto kGravadoComOSistema
    = u"Os pedidos só ficam registrados como enviados quando o sistema gravar a operação em "
      u"andamento. Se ela for cancelada, eles voltam a ficar pendentes, embora os arquivos já "
      u"tenham sido gravados."_s;

const auto kOutraEstacao
    = u"Registro já cadastrado. Outra estação acabou de enviar ao roteirizador os mesmos pedidos "
      u"(ou pedidos dos mesmos clientes): este envio não foi registrado e nenhum arquivo foi "
      u"gravado. A lista foi atualizada: confira os pedidos pendentes e gere os arquivos "
      u"novamente se ainda faltar algum."_s;

} // namespace

routing::PlannerRun TF_IntegracaoPedidosRoteirizacao::plannerRun(bool pendentes)
{
    routing::PlannerRun run;
    run.folder = exportFolder();
    run.company = codigoEmpresa();
    run.pendentes = pendentes;
    run.porRazaoSocial = Q_Parametros->active() && !Q_Parametros->isEmpty()
        && Q_Parametros->fieldByName(u"IDENTIF_ENVIO_CLIENTE_ROTER"_s).asString() == u"R";
    run.progress = plannerProgress();
    run.sources = { qryRemessaCliente, qryRemessaProduto, qryRemessaPedido, qryRemessaItensPedido };
    run.verificaCliente = Q_VerificaClienteIntegrado;
    return run;
}

void TF_IntegracaoPedidosRoteirizacao::gerarArquivos(
    db::Query *list, ui::DataGrid *grid, bool pendentes)
{
    if (!ui::Dialogs::confirm(pendentes
                ? u"Confirma a geração dos Arquivos de Roteirização de Remessa para os pedidos "
                  u"selecionados?"_s
                : u"Confima a geração dos Arquivos de Remessa para os pedidos selecionados?"_s))
        return;
    publicaArquivosGerados();
    const routing::PlannerFormat &format = routing::gerarFormat(layout());
    const routing::PlannerRun run = plannerRun(pendentes);
    // A writer that reads the ticked orders from key 1 needs the folder before anything.
    const bool readsKey = !format.addRow;
    if (readsKey) routing::requireExportFolder(run);

    // The walk: the rows the grid shows, in display order, that are ticked.
    const routing::PlannerWalk walk = routing::walkTickedRows(
        format, *list, list->active() ? grid->visibleRows() : QList<int> {}, run);
    // One unit of work from the key's fill on: one commit (a disk flush) for the whole run.
    db::Database &database = Q_AtualizaPedidoIntegracao->database();
    routing::FileRun files;
    db::UnitOfWork unit(database);
    if (readsKey) {
        if (carregaPedidosSelecionados(list) <= 0) {
            ui::Dialogs::error(kSelecioneUmPedidoOperacao);
            pnlProgressBar->hide();
            ui::silentAbort();
        }
        if (walk.orders.empty()) return;
    } else {
        if (walk.orders.empty()) {
            ui::Dialogs::warning(kSelecioneUmPedido);
            return;
        }
        // The orders of the files under key 1, for the bookkeeping.
        routing::fillOrderKey(database, walk.orders, run.progress);
    }
    const routing::PlannerOutput sent = format.write(walk.lists, run);
    if (!sent.written) return;
    // A few statements whatever the orders, seconds at a day's (100,000 orders: about five).
    progress(0, 0, kRegistrando);
    try {
        recorded_ = true;
        // What shows whether the commit went through, for a run killed before its files' names.
        files.prepareCommit(
            routing::recordRun(database, sent, { readsKey, pendentes, codigoEmpresa() }));
        unit.commit();
    } catch (const db::Error &e) {
        if (!sentByAnotherStation(e)) throw;
        std::throw_with_nested(std::runtime_error(kOutraEstacao.toStdString()));
    }
    try {
        files.publish();
    } catch (const std::exception &e) {
        const auto *failure = dynamic_cast<const routing::PublishFailure *>(&e);
        throw std::runtime_error(
            u"Os pedidos foram registrados como enviados, mas a gravação dos "
            u"arquivos não terminou. %1 %2 ou gere os pedidos novamente pela "
            u"aba Enviados."_s
                .arg(QString::fromUtf8(e.what()),
                    failure && failure->files > 1 ? u"Renomeie esses arquivos"_s
                                                  : u"Renomeie o arquivo"_s)
                .toStdString());
    }
    // Inside the host's transaction the orders are recorded only by the host's own commit, which
    // the library does not see.
    ui::Dialogs::information(QString::fromUtf16(format.success)
        + (unit.ownTransaction() ? QString() : u"\r"_s + kGravadoComOSistema));
}

// ---- Processar Retorno ------------------------------------------------------------------------

void TF_IntegracaoPedidosRoteirizacao::B_ProcessarRetornoClick()
{
    const ui::Step step(this, kAguardeRetorno);
    if (!step) return;
    if (!ui::Dialogs::confirm(u"Deseja Confirmar o Processo de Retorno?"_s)) return;
    const routing::PlannerFormat *f = format();
    if (!f || !f->importReturn) return;
    if (codigoEmpresa() == 0) {
        ui::Dialogs::information(u"Atenção! Selecione a empresa que deseja fazer a importação."_s);
        if (cmbEmpresa->isEnabled() && cmbEmpresa->isVisible()) cmbEmpresa->setFocus();
        return;
    }
    routing::ReturnRun r;
    r.owner = this;
    r.company = codigoEmpresa();
    r.folder = exportFolder();
    r.dataInicial = edtDataInicial->text();
    r.dataFinal = edtDataFinal->text();
    r.parametros = Q_Parametros;
    switch (f->importReturn(r)) {
    case routing::AfterReturn::Nothing:
        return;
    case routing::AfterReturn::Routes:
        roteirizados->reopen();
        return;
    case routing::AfterReturn::Orders:
        B_LocalizarClick();
        return;
    }
}
