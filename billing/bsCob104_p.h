#pragma once
// Bank 104's rules, shared by its slip unit and its file units.

#include "bsCobranca.h"

struct TbsBanco104 {
    static constexpr char16_t kCodigo[] = u"104";
    static QString GetNomeBanco();
    static QString CalcularDigitoNossoNumero(const TbsTitulo &ATitulo);
    static QString GetCampoLivreCodigoBarra(const TbsTitulo &ATitulo);
    static void FormatarBoleto(const TbsTitulo &ATitulo, QString &AAgenciaCodigoCedente,
        QString &ANossoNumero, QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco);
};
