// Bank 224: Banco Fibra.
#include "billing/banks/bsCobBancos.h"
#include "billing/banks/bsCobRegras_p.h"

using namespace Qt::StringLiterals;
using namespace billing;

namespace {

struct TbsBanco224 : SemArquivos, RegrasAgenciaCarteiraConvenio {
    static constexpr char16_t kCodigo[] = u"224";
    static QString GetNomeBanco() { return u"BANCO FIBRA"_s; }

    static void FormatarBoleto(const TbsTitulo &t, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
    {
        const TbsContaBancaria &a = Conta(t);
        AAgenciaCodigoCedente = Num(a.CodigoAgencia, 4) + u'/' + Num(t.Cedente().CodigoCedente, 9)
            + t.Cedente().DigitoCodigoCedente;
        ANossoNumero = NossoNumeroAgenciaCarteira(t, Num(a.CodigoAgencia, 4));
        ACarteira = Num(t.Carteira, 3);
        AEspecieDocumento = u"DM"_s;
        AUsoBanco = a.UsoBanco;
    }
};

} // namespace

void RegisterbsCob224()
{
    registerBank<TbsBanco224>();
}
