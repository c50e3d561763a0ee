/*
 * Classifies Pix keys by their form and reduces text to what the payload fields accept.
 * DetectarTipoChave() tries the forms in turn and returns the first that fits, using the check
 * digits to recognise CPF and CNPJ. The functions keep no state between calls apart from one
 * compiled pattern, and an unrecognised key is reported by return value, not by exception.
 */
#include "billing/pix/PixBase.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>

using namespace Qt::StringLiterals;

EPixException::EPixException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// Tests, while SomenteDigitos() filters. Only ASCII digits pass, which the subtraction of '0' in
// digitoModulo11() relies on; empty text fails.
bool somenteDigitos(const QString &s)
{
    return !s.isEmpty()
        && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Modulo 11 check digit of the leading digits with weights from the right, restarting after
// pesoMaximo (9 for CNPJ; CPF never reaches it).
int digitoModulo11(const QString &digitos, qsizetype quantos, int pesoMaximo)
{
    // For 111444777 the weights 2 to 10 from the right give 63 + 72 + 27 = 162; 162 % 11 is 8, so
    // the digit is 11 - 8 = 3. Remainders 0 and 1 would give 11 and 10, which are not single
    // digits, hence the 0.
    int soma = 0;
    int peso = 2;
    for (qsizetype i = quantos - 1; i >= 0; --i) {
        soma += (digitos[i].unicode() - u'0') * peso;
        peso = peso >= pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool digitosConferem(const QString &d, int pesoMaximo)
{
    // Needs at least two characters, all digits; callers check size and content first. The second
    // check digit is computed over the first one as well.
    const qsizetype n = d.size();
    return digitoModulo11(d, n - 2, pesoMaximo) == d[n - 2].unicode() - u'0'
        && digitoModulo11(d, n - 1, pesoMaximo) == d[n - 1].unicode() - u'0';
}

bool eEmail(const QString &s)
{
    static const QRegularExpression re(
        uR"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$)"_s);
    // 77 is what field 26 leaves for a key: 99 less 18 for the identifier and 4 for the key's own
    // ID and length.
    return s.size() <= 77 && re.match(s).hasMatch();
}

bool eUUID(const QString &s)
{
    if (s.size() != 36) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!isxdigit(c.unicode() < 0x80 ? c.toLatin1() : 'x')) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ValidarCPF(const QString &d)
{
    return d.size() == 11 && somenteDigitos(d) && digitosConferem(d, 11);
}

bool ValidarCNPJ(const QString &d)
{
    return d.size() == 14 && somenteDigitos(d) && digitosConferem(d, 9);
}

TPIXTipoChave DetectarTipoChave(const QString &chave)
{
    // Digits that fail both checks fall through to tchNenhuma, since each later form needs a '+',
    // '@' or '-'.
    if (somenteDigitos(chave)) {
        if (ValidarCPF(chave)) return TPIXTipoChave::tchCPF;
        if (ValidarCNPJ(chave)) return TPIXTipoChave::tchCNPJ;
    }
    // "+55" and 11 digits make the 14 characters.
    if (chave.size() == 14 && chave.startsWith(u"+55"_s) && somenteDigitos(chave.mid(3)))
        return TPIXTipoChave::tchCelular;
    if (chave.contains(u'@') && eEmail(chave)) return TPIXTipoChave::tchEmail;
    if (eUUID(chave)) return TPIXTipoChave::tchAleatoria;
    return TPIXTipoChave::tchNenhuma;
}

QString RemoverAcentosPix(const QString &texto)
{
    // Plain letters of U+00C0..U+00FF; '\0' marks what is no accented letter (Æ, ß, ×, ...).
    static constexpr char16_t kLatin1[] = u"AAAAAA\0CEEEEIIII"
                                          u"\0NOOOOO\0OUUUUY\0\0"
                                          u"aaaaaa\0ceeeeiiii"
                                          u"\0nooooo\0ouuuuy\0y";
    QString out;
    // Each QChar in gives exactly one out, so a text already cut to a field's limit stays within
    // it.
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= 0x20 && u <= 0x7E) || u == 0x08 || u == 0x0A || u == 0x0D) {
            out += c;
            continue;
        }
        if (u >= 0xC0 && u <= 0xFF && kLatin1[u - 0xC0] != 0) {
            out += QChar(kLatin1[u - 0xC0]);
            continue;
        }
        // Letters of other blocks that decompose to an ASCII letter and marks (Ő, ş, ...).
        const QString d = c.decomposition();
        // Ő decomposes to O and a combining mark, so O is kept; a character without such a base
        // letter becomes a space.
        if (!d.isEmpty() && d[0].unicode() < 0x80 && d[0].isLetter())
            out += d[0];
        else
            out += u' ';
    }
    return out;
}

QString SomenteDigitos(const QString &texto)
{
    QString out;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9') out += c;
    return out;
}
