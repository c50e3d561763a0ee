// Writes and reads back cargo answers of N records (sizes from --sizes=, 1000 and 10000 by
// default): the result of BuscarCarregamentosPendentesIntegracao, a RetornoOf page of loads,
// each with a driver, a vehicle, order keys and texts; parses the same bytes with
// `xmllint --stream` and prints each time beside that limit (both in CPU seconds), their ratio
// and the growth from the smallest size to the largest. Exits with 1 when the limit did not
// finish.

#include "bench/support/CargoAnswer.h"
#include "bench/support/SoapRoundTrip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace Bench {

using namespace bench::cargo;

struct Fixture : bench::SoapRoundTrip<IResposta, Pagina> {
    explicit Fixture(int items)
        : SoapRoundTrip(makeAnswer(items), QStringLiteral("answer.xml"))
        , items(items)
    {
    }
    int items;
    static std::size_t records(const Pagina &answer)
    {
        return answer.Objeto.value() ? answer.Objeto->Itens->size() : 0;
    }
};

} // namespace Bench

int main(int argc, char **argv)
{
    using F = Bench::Fixture;
    return bench::runRoundTrips<F>(
        argc, argv, &bench::cargo::registerBinding,
        { { "write", &bench::bmWrite<F> }, { "read", &bench::bmRead<F> },
            { "write_and_read", &bench::bmWriteAndRead<F> } },
        [](const bench::RepetitionsReporter &, const std::vector<int> &) {
            std::printf("\nanswers: a page of N loads\n");
        },
        "loads");
}
