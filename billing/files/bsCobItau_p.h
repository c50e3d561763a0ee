#pragma once
// The CNAB 400 layout of bank 341, which bank 653 shares with its own code and name.

#include "billing/banks/bsCobranca.h"

namespace billing {

bool GerarRemessaItau(
    TbsCobranca &ACobranca, QStringList &Remessa, const QString &codigo, const QString &nome);
// Empties each entry line once read.
bool LerRetornoItau(
    TbsCobranca &ACobranca, QStringList &Retorno, const QString &codigo, const QString &nome);

// The two file operations of a bank with this layout.
template<typename Banco> struct ArquivosItau {
    static bool GerarRemessa(TbsCobranca &ACobranca, QStringList &Remessa)
    {
        return GerarRemessaItau(
            ACobranca, Remessa, QStringView(Banco::kCodigo).toString(), Banco::GetNomeBanco());
    }
    static bool LerRetorno(TbsCobranca &ACobranca, QStringList &Retorno)
    {
        return LerRetornoItau(
            ACobranca, Retorno, QStringView(Banco::kCodigo).toString(), Banco::GetNomeBanco());
    }
};

} // namespace billing
