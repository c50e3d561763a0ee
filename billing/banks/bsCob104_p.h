#pragma once
// Bank 104's rules, shared by its slip unit and its file units.

#include "billing/banks/CampoCurto.h"
#include "billing/banks/bsCobranca.h"

struct TbsBanco104 {
    static constexpr char16_t kCodigo[] = u"104";
    static QString GetNomeBanco();
    static QString CalcularDigitoNossoNumero(const TbsTitulo &ATitulo);
    static billing::CampoCurto GetCampoLivreCodigoBarra(const TbsTitulo &ATitulo);
    static void FormatarBoleto(const TbsTitulo &ATitulo, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);

    // By the batch's LayoutArquivo: CNAB 240 or CNAB 400; laOutro returns False.
    static bool GerarRemessa(TbsCobranca &ACobranca, QStringList &Remessa);
    // By the length of the first line: 240 or 400 characters.
    static bool LerRetorno(TbsCobranca &ACobranca, QStringList &Retorno);

    static bool GerarRemessaCNAB240(TbsCobranca &ACobranca, QStringList &Remessa);
    // Empties each segment line once read (see the reader).
    static bool LerRetornoCNAB240(TbsCobranca &ACobranca, QStringList &Retorno);
    static bool GerarRemessaCNAB400(TbsCobranca &ACobranca, QStringList &Remessa);
    // Empties each entry line once read.
    static bool LerRetornoCNAB400(TbsCobranca &ACobranca, QStringList &Retorno);
};
