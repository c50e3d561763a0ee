#pragma once
// The check-digit and fixed-width formatting routines that the slips and every bank rule share.

#include "text/DateTime.h"

#include <QChar>
#include <QString>
#include <QStringView>

using text::DayCount; // days since 30/12/1899; 0 means "not set" everywhere in billing

// Due-date factor of the barcode, not widened; restarts at 1000 on 22/02/2025.
QString CalcularFatorVencimento(DayCount data);
// The check-digit routines take decimal digits only and raise text::ConvertError on any other
// character, changing nothing.
QString Modulo10(const QString &digitos);
QString Modulo11(const QString &digitos, int pesoMaximo = 9, bool resto = false);
QString Modulo11Peso9(const QString &digitos);
QString Modulo10Pesos(const QString &digitos); // meant for 21 digits; extra digits count 0
QString Modulo11ZeroUm(const QString &digitos, int pesoMaximo = 9, bool resto = false);
// Every fixed-width text of the component goes through here: upper-cased, folded to unaccented
// ASCII capitals, cut or filled to exactly `largura` characters.
QString FormatarCampo(const QString &texto, int largura, bool alinharEsquerda, QChar preenchimento);
// The host's edit-mask formatter (see docs/billing.md for the rules).
QString AplicarMascara(const QString &mascara, const QString &valor);
QString SemZerosAEsquerda(const QString &texto);

// Masks of printed and reported documents.
inline const QString kMascaraCPF = QStringLiteral("!###\\.###\\.###\\-##;0; ");
inline const QString kMascaraCNPJ = QStringLiteral("!##\\.###\\.###\\/####\\-##;0; ");
inline const QString kMascaraCEP = QStringLiteral("#####\\-###;0; ");

namespace billing {

// Fails as the host's integer conversion does.
[[noreturn]] void DigitoInvalido(QChar c);
// The value of a decimal digit; any other character raises text::ConvertError.
inline int ValorDigito(QChar c)
{
    const unsigned d = unsigned(c.unicode()) - u'0';
    if (d > 9) DigitoInvalido(c);
    return int(d);
}

// The check-digit routines over digits in place.
QString Modulo10De(QStringView digitos);
int DigitoModulo10(QStringView digitos); // Modulo10De's digit as a number
QString Modulo11De(QStringView digitos, int pesoMaximo, bool resto);
QString Modulo10PesosDe(QStringView digitos);
// One decimal digit (0..9) as text: shared texts, no allocation.
QString TextoDigito(int d);

// The due-date factor's days (negative before 07/10/1997), as CalcularFatorVencimento counts.
double DiasFatorVencimento(DayCount data);
// FormatarCampo into `o`, which holds `largura` (> 0) characters.
void FormatarEm(
    QStringView texto, qsizetype largura, bool alinharEsquerda, QChar preenchimento, char16_t *o);
// Upper-cased and folded as FormatarCampo folds, the length kept.
QString DobrarCampo(QStringView texto);

} // namespace billing
