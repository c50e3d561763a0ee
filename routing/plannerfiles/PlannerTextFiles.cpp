#include "routing/plannerfiles/PlannerTextFiles.h"

#include "routing/plannerfiles/PlannerFiles.h"

#include "framework/U_Funcoes.h"
#include "text/Characters.h"
#include "text/CodePage.h"
#include "text/FixedWidth.h"

#include <QDir>

// Both cut at a character's boundary: a text that would end in half a character is one unit
// shorter.
QString PreencheEsquerda(const QString &Text, int Width, const QString &Fill)
{
    if (Fill.size() == 1) return Text.rightJustified(Width, Fill[0], true);
    QString s = Text;
    if (!Fill.isEmpty())
        while (s.size() < Width)
            s.prepend(Fill);
    return text::cutToLength(s, Width);
}

QString PreencheDireita(const QString &Text, int Width, const QString &Fill)
{
    if (Fill.size() == 1) return Text.leftJustified(Width, Fill[0], true);
    QString s = Text;
    if (!Fill.isEmpty())
        while (s.size() < Width)
            s.append(Fill);
    return text::cutToLength(s, Width);
}

namespace routing {
namespace {

// The fields come filled to their widths by the generation (PreencheEsquerda/PreencheDireita,
// the weight's format) and are written unchanged: no trimming. A weight or volume still too wide
// (ten integer digits) loses decimals; one whose integer part does not fit is an error, not a
// shifted line.
constexpr text::Field kept(
    const char *name, int width, text::Align align, text::Overflow overflow = text::Overflow::Error)
{
    return { name, width, align, u' ', overflow, false, nullptr, nullptr };
}
constexpr text::Field amount(const char *name)
{
    return kept(name, 16, text::Align::Right, text::Overflow::DecimalsFirst);
}

// clang-format off
constexpr text::Field kPedido[] = {
    kept("idCliente",     15, text::Align::Right),
    kept("numeroPedido",  15, text::Align::Right),
    kept("pedidoInativo",  1, text::Align::Left),
    amount("peso"),
    amount("volume"),
};
constexpr text::Field kCliente[] = {
    kept("id",       15, text::Align::Right),
    kept("nome",     60, text::Align::Left),
    kept("endereco", 50, text::Align::Left),
    kept("cidade",   30, text::Align::Left),
    kept("estado",   20, text::Align::Left),
    kept("cep",      10, text::Align::Right),
    kept("telefone", 20, text::Align::Right),
    kept("fax",      20, text::Align::Right),
};
// clang-format on
static_assert(text::widthOf(kPedido) == 63);
static_assert(text::widthOf(kCliente) == 225);

// Messages name the record by the order or the customer (the key, trimmed).
constexpr text::Layout kPedidoLayout { "do pedido", 63, kPedido };
constexpr text::Layout kClienteLayout { "do cliente", 225, kCliente };

} // namespace

QString plannerFileName(const QString &prefix, text::DayCount serverTime, const QString &extension)
{
    QString stamp = text::dateTimeToStr(serverTime);
    stamp = SubstituiTexto(stamp, QStringLiteral("/"), QString());
    stamp = SubstituiTexto(stamp, QStringLiteral(":"), QString());
    stamp = SubstituiTexto(stamp, QStringLiteral(" "), QStringLiteral("_"));
    return prefix + stamp + extension;
}

// The lines are made as text and turned into the code page at once, a character it lacks
// taking its one position as "?".
QByteArray pedFile(const std::vector<TPedidoRoteirizador> &orders, const RecordProgress &progress)
{
    QString out;
    out.reserve(qsizetype(orders.size()) * 65);
    for (size_t i = 0; i < orders.size(); ++i) {
        if (progress) progress(int(i));
        const TPedidoRoteirizador &o = orders[i];
        text::RecordWriter r(kPedidoLayout, QStringView(o.numeroPedido).trimmed());
        r << o.idCliente << o.numeroPedido << o.pedidoInativo << o.peso << o.volume;
        r.finishInto(out);
        out += u"\r\n";
    }
    return text::toWindows1252(out);
}

QByteArray cliFile(
    const std::vector<TClienteRoteirizador> &customers, const RecordProgress &progress)
{
    QString out;
    out.reserve(qsizetype(customers.size()) * 227);
    for (size_t i = 0; i < customers.size(); ++i) {
        if (progress) progress(int(i));
        const TClienteRoteirizador &c = customers[i];
        text::RecordWriter r(kClienteLayout, QStringView(c.id).trimmed());
        r << c.id << c.nome << c.endereco << c.cidade << c.estado << c.cep << c.telefone << c.fax;
        r.finishInto(out);
        out += u"\r\n";
    }
    return text::toWindows1252(out);
}

void writePlannerFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    writeWholeFile(QDir(folder).filePath(name), bytes);
}

} // namespace routing
