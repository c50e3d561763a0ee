/*
 * Filters, folds and fills strings one UTF-16 unit at a time, and picks a default for Null
 * variants. The functions return new values and share only the constant tables that RemoveAcentos
 * reads.
 */
#include "framework/U_FuncoesString.h"

#include "db/DbVariant.h"

namespace {

// Letter folding: each accented character and its plain letter.
constexpr char16_t kAccented[] = u"áàãâäÁÀÃÂÄéèÉÈíìÍÌóòöõôÓÒÖÕÔúùüÚÙÜçÇñÑ";
// Paired with kAccented by position, so both must be edited together: "ç" is at index 34 there and
// "c" at 34 here. The asserted 39 is 38 letters plus the terminator.
constexpr char16_t kPlain[] = u"aaaaaAAAAAeeEEiiIIoooooOOOOOuuuUUUcCnN";
static_assert(std::size(kAccented) == std::size(kPlain) && std::size(kAccented) == 39);

// Symbols deleted when asked: 27 ASCII characters and 19 others.
constexpr char16_t kSymbols[] = u"<>!@#$%&*()_+={}[]?;:,|~^`\"¨´æÆøØ£ƒªº¿®½¼ßµþýÝ";
static_assert(std::size(kSymbols) == 47);

} // namespace

QString SomenteNumeros(const QString &S)
{
    QString out;
    for (QChar c : S) {
        if (c.unicode() >= 48 && c.unicode() <= 57) out += c;
    }
    return out;
}

QString RemoveAcentos(const QString &S, bool StripSymbols)
{
    // The size less one leaves out the terminator, so a null character in S does not count as
    // listed.
    const QStringView accented(kAccented, std::size(kAccented) - 1);
    const QStringView symbols(kSymbols, std::size(kSymbols) - 1);
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        if (const auto i = accented.indexOf(c); i >= 0)
            c = QChar(kPlain[i]);
        else if (StripSymbols && symbols.contains(c))
            continue;
        out += c;
    }
    return out;
}

QString Espacos(int N)
{
    return N > 0 ? QString(N, u' ') : QString();
}

QString TrocaCaracter(const QString &S, QChar FromCh, QChar ToCh)
{
    QString out = S;
    for (QChar &c : out) {
        if (c == FromCh) c = ToCh;
    }
    return out;
}

QVariant Nvl(const QVariant &Value, const QVariant &Default)
{
    return db::isNull(Value) ? Default : Value;
}
