// The provider table's state rules: a rule's place in its table changes nothing.
#include "monitoring/Provedores.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every refusal's line is shown and the last is the operation's: two rules that refused one
// state for one action would leave the outcome to the table's order.
TEST(RegrasEstado, NoTwoRulesOfAProviderRefuseOneStateForOneAction)
{
    std::vector<const monitoring::Provedor *> rows;
    for (const monitoring::Provedor &p : monitoring::provedores())
        rows.push_back(&p);
    rows.push_back(&monitoring::provedor(u"?")); // a layout without a provider
    for (const monitoring::Provedor *p : rows) {
        SCOPED_TRACE(
            p->nome.isEmpty() ? std::string("(nenhum)") : p->nome.toString().toStdString());
        for (std::size_t i = 0; i < p->regras.size(); ++i)
            for (std::size_t j = i + 1; j < p->regras.size(); ++j) {
                const monitoring::RegraEstado &a = p->regras[i], &b = p->regras[j];
                EXPECT_FALSE((a.estados & b.estados) && (a.acoes & b.acoes))
                    << "rules " << i << " and " << j << ": "
                    << QString::fromUtf16(a.texto).toStdString() << " / "
                    << QString::fromUtf16(b.texto).toStdString();
            }
    }
}

} // namespace
