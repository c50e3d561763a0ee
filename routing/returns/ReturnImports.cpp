#include "routing/returns/ReturnImports.h"

#include "routing/returns/U_ImportacaoPathFindRotas.h"
#include "routing/returns/U_ImportacaoRoadnetRotas.h"
#include "routing/returns/U_ImportacaoVisilogRotas.h"

#include "monitoring/PathFind.h"
#include "monitoring/Provedores.h"
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "db/Database.h"
#include "db/Query.h"
#include "framework/Exception.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace routing {
namespace {

// An import form for one run, in its unit variable until it is released (also on failure).
template<typename Form> class ImportRun {
public:
    ImportRun(Form *&unitVariable, QWidget *owner)
        : var_(unitVariable)
        , form_(new Form(owner))
    {
        var_ = form_.get();
    }
    ~ImportRun()
    {
        if (var_ == form_.get()) var_ = nullptr;
    }
    Form *operator->() const { return form_.get(); }
    ImportRun(const ImportRun &) = delete;
    ImportRun &operator=(const ImportRun &) = delete;

private:
    Form *&var_;
    std::unique_ptr<Form> form_;
};

const db::Field &parametro(const ReturnRun &run, const QString &name)
{
    return run.parametros->fieldByName(name);
}

QVariant idTipoDespesaPedagio(const ReturnRun &run)
{
    const db::Field &pedagio = parametro(run, u"ID_TIPO_DESPESA_PEDAGIO"_s);
    return pedagio.isNull() ? QVariant(0) : pedagio.value();
}

QString returnFile(const ReturnRun &run)
{
    return ui::Dialogs::openFileName(
        QString(), u"Arquivos de Texto (*.txt)|*.TXT|Todos os arquivos (*)|*"_s, run.folder);
}

// The return carries the monitoring's route (version 14_6) when PathFind monitors the trips too.
bool monitoredByPathFind(const ReturnRun &run)
{
    return parametro(run, u"UTILIZA_MONITORAMENTO_VIAGEM"_s).asFloat() == 1
        && monitoring::provedor(parametro(run, u"LAYOUT_INTEGRACAO"_s).asString()).operacoes
        == &monitoring::operacoesPathFind();
}

} // namespace

AfterReturn importaRetornoPathFind(const ReturnRun &run)
{
    const QString arquivo = returnFile(run);
    if (arquivo.isEmpty()) return AfterReturn::Nothing;
    ImportRun<TF_ImportacaoPathFindRotas> f(F_ImportacaoPathFindRotas, run.owner);
    f->idTipoDespesaPedagio = idTipoDespesaPedagio(run);
    const double resultado = monitoredByPathFind(run) ? f->processaRetorno14_6(arquivo, run.company)
                                                      : f->processaRetorno(arquivo, run.company);
    if (resultado == 0) f->showModal();
    return AfterReturn::Routes;
}

AfterReturn importaRetornoRoadnet(const ReturnRun &run)
{
    const QString arquivo = returnFile(run);
    if (arquivo.isEmpty()) return AfterReturn::Nothing;
    ImportRun<TF_ImportacaoRoadnetRotas> f(F_ImportacaoRoadnetRotas, run.owner);
    f->idTipoDespesaPedagio = idTipoDespesaPedagio(run);
    if (f->processaRetorno(arquivo, run.company) == 0) f->showModal();
    return AfterReturn::Routes;
}

AfterReturn importaRotasVisilog(const ReturnRun &run)
{
    db::Database *database = db::Database::find(u"Data_Base"_s);
    if (!database) throw Exception(u"Sem conexão com o banco de dados."_s);
    ImportRun<TF_ImportacaoVisilogRotas> f(F_ImportacaoVisilogRotas, run.owner);
    const VisilogAccount account = visilogAccount(*database, run.company);
    const QString rotas = consultaRotasVisilog(account, run.dataInicial, run.dataFinal);
    const double result = f->processaRetorno(rotas, run.company);
    // The list shows the rejections, and after a success the routes whose plate no active
    // vehicle has.
    if (result == 0 || (result > 0 && f->hasRowsToShow())) f->showModal();
    return AfterReturn::Routes;
}

AfterReturn processaRetornoRavex(const ReturnRun &run)
{
    IntegracaoMonitoramentoHandoff(run.owner, run.company,
        [](TF_IntegracaoMonitoramentoViagens &m) { m.btnProcessaRetornoClick(); });
    return AfterReturn::Orders;
}

} // namespace routing
