// Answers past a megabyte: read while their bytes go back to the system, damage in them reported
// as the tree reports it, and whatever else holds the bytes left whole.
#include "tests/platform/soap/SoapFixture.h"

#include "soap/Envelope_p.h"
#include "soap/Errors.h"

#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Loja;

namespace {

// Has to keep the answer above twice soap::xml::kLetGoFrom, which the first test asserts.
constexpr int kItems = 40'000; // about 2.5 MB

// A Listar answer whose order carries kItems items, one a line.
QByteArray largeAnswer()
{
    // Item i carries the code C<i> and the price i.5, so a test can work out what the last one
    // must be. The line breaks matter to the damage test, which compares the line an error names.
    QByteArray items;
    for (int i = 0; i < kItems; ++i)
        items += "<b:Item><b:Codigo>C" + QByteArray::number(i) + "</b:Codigo><b:Preco>"
            + QByteArray::number(i) + ".5</b:Preco></b:Item>\n";
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>\n"
           "<ListarResponse xmlns=\"http://tempuri.org/\">\n"
           "<ListarResult xmlns:a=\"http://schemas.datacontract.org/2004/07/ZUD.WebService\">\n"
           "<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/Loja.Modelo\">"
           "<b:Id>7</b:Id><b:Itens>\n"
        + items + "</b:Itens></a:Objeto></ListarResult></ListarResponse></s:Body></s:Envelope>\n";
}

// How many of the pages wholly inside the bytes are in memory.
std::size_t residentPages(const QByteArray &bytes)
{
    // The start is rounded up and the end down, because the pages at the edges also hold other
    // data. With 4,096-byte pages, 12,000 bytes from address 4,112 give 8,192 to 12,288: one page.
    // The bytes must span at least a page, or the end could fall before the start.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.constData());
    const std::uintptr_t from = (base + page - 1) / page * page;
    const std::uintptr_t to = (base + std::uintptr_t(bytes.size())) / page * page;
    std::vector<unsigned char> in((to - from) / page);
    // When the system gives no answer, all pages count as resident, so a failed call can't pass
    // for released memory. Otherwise the low bit of each entry tells whether that page is in
    // memory.
    if (mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0) return in.size();
    return std::size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

class LargeAnswers : public SoapTest {
protected:
    void serve(const QByteArray &bytes)
    {
        peer.route("POST", "/loja.svc",
            fake::Reply { 200, { { "Content-Type", "text/xml; charset=utf-8" } }, bytes });
    }

    // The message of the call's error, "" when there is none.
    QString failureOfListar()
    {
        // Other exceptions go through and fail the test.
        try {
            loja()->Listar(0, {});
        } catch (const soap::Error &e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(LargeAnswers, AreReadWholeAndWhatElseHoldsThemKeepsThem)
{
    const QByteArray bytes = largeAnswer();
    // Below this size the test would pass without the path it is meant for.
    ASSERT_GT(bytes.size(), 2 * soap::xml::kLetGoFrom);
    serve(bytes);
    for (const bool kept : { false, true }) {
        SCOPED_TRACE(kept ? "a copy kept by the caller's hook" : "held by the reader alone");
        QByteArray copy;
        // Assigning a QByteArray shares its block instead of copying it, so with kept set the
        // reader is no longer the only holder of the bytes.
        rio.OnAfterExecute = [&](const QString &, const QByteArray &body) {
            if (kept) copy = body;
        };
        const auto r = loja()->Listar(0, {});
        ASSERT_NE(r->Objeto.value(), nullptr);
        ASSERT_EQ(r->Objeto->Itens->size(), std::size_t(kItems));
        // The last item shows that the reading went on correctly to the end: C39999 at 39999.5.
        const Item2 &last = *(*r->Objeto->Itens)[kItems - 1];
        EXPECT_EQ(last.Codigo.value(), u"C%1"_s.arg(kItems - 1));
        EXPECT_EQ(last.Preco.value(), kItems - 1 + 0.5);
        if (kept) {
            EXPECT_EQ(copy, bytes);
        }
    }
}

TEST_F(LargeAnswers, GoBackToTheSystemOnlyWhenTheReaderAloneHoldsThem)
{
    // The reader is called directly, without HTTP, so that the test holds the very bytes and can
    // look at their pages afterwards. The operation is picked by its place in ILoja's declaration,
    // and the check of its name catches a change in that order.
    const soap::InterfaceMeta &meta = ILoja::soapInterface();
    const soap::InterfaceRecord &record = *soap::InvRegistry().find(meta.guid);
    const soap::OperationSpec &op = meta.operations[1]; // Listar
    ASSERT_EQ(op.name, u"Listar"_s);
    const soap::envelope::Call call { record, record.method(op.name), op, 0, {} };
    const void *args[2] = {};

    const QByteArray large = largeAnswer();
    // The reference points at an element beside the response, which a reader going straight
    // through meets only after the order that needs it.
    QByteArray withHref = largeAnswer();
    withHref.replace("<b:Id>7</b:Id>", "<b:Id>7</b:Id><b:Endereco href=\"#e\"/>");
    withHref.replace("</ListarResponse>",
        "</ListarResponse><b:Endereco id=\"e\" "
        "xmlns:b=\"urn:e\"/>");
    QByteArray withLongText = largeAnswer();
    // A single text of 9 MiB in place of the second item's code.
    withLongText.replace(
        "<b:Codigo>C1</b:Codigo>", "<b:Codigo>" + QByteArray(9 << 20, 'A') + "</b:Codigo>");
    // shared adds a second holder of the block; goes tells whether the pages are expected to be
    // released.
    struct Case {
        const char *label;
        QByteArray bytes;
        bool shared, goes;
    };
    const Case cases[] = {
        { "held by the reader alone", large, false, true },
        { "held elsewhere too", large, true, false },
        { "under a megabyte",
            largeAnswer().left(200'000)
                + "</b:Itens></a:Objeto></ListarResult>"
                  "</ListarResponse></s:Body>"
                  "</s:Envelope>",
            false, false },
        { "with references the tree follows", withHref, false, false },
        { "with a text too long for the parser", withLongText, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Built from pointer and size, which copies; a plain copy would share the block with the
        // table and never be held by the reader alone.
        QByteArray bytes(c.bytes.constData(), c.bytes.size()); // a block of its own
        const QByteArray other = c.shared ? bytes : QByteArray();
        const std::size_t before = residentPages(bytes);
        std::unique_ptr<RetornoOfPedido2> result;
        const bool read = soap::envelope::readDocumentResponse(call, bytes, {}, &result, args);
        if (c.goes) {
            ASSERT_TRUE(read);
            EXPECT_EQ(result->Objeto->Itens->size(), std::size_t(kItems));
            // The array still exists and keeps its address, but under an eighth of its pages may
            // remain in memory.
            EXPECT_LT(residentPages(bytes), before / 8);
        } else {
            // Pages are counted before the bytes are compared, since comparing reads them and
            // could bring them back. Whether the answer could be read is not checked here, only
            // that its bytes stayed.
            EXPECT_EQ(residentPages(bytes), before);
            EXPECT_TRUE(bytes == c.bytes) << "the bytes changed";
        }
    }
}

TEST_F(LargeAnswers, DamageFoundAfterTheyWentIsReportedAsTheTreeReportsIt)
{
    const QByteArray good = largeAnswer();
    // All damage but the added envelope sits in the last item, when most of the answer has been
    // read. "<b:Codigo>" has 10 characters, so last + 12 cuts after "C3", last + 5 after "<b:Co",
    // and last + 11 puts the '<' behind the "C". lastEnd + 9 is the final letter of the name,
    // giving "</b:Codigx>".
    const auto last = good.lastIndexOf("<b:Codigo>");
    const auto lastEnd = good.lastIndexOf("</b:Codigo>");
    struct Case {
        const char *label;
        QByteArray bytes;
        const char *what;
    };
    const Case cases[] = {
        { "cut inside a text", good.left(last + 12), "o documento está incompleto" },
        { "cut inside a tag", good.left(last + 5), "o documento está incompleto" },
        { "cut after a start tag", good.left(last), "o documento está incompleto" },
        { "a stray '<' in a text", QByteArray(good).insert(last + 11, "<"),
            "o texto recebido não está no formato XML esperado" },
        { "an end tag that does not match", QByteArray(good).replace(lastEnd + 9, 1, "x"),
            "o texto recebido não está no formato XML esperado" },
        { "more after the envelope", good + "<s:Envelope/>",
            "o texto recebido não está no formato XML esperado" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        serve(c.bytes);
        // Cleared first because the hook of the round before is still set and refers to that
        // round's copy, which no longer exists.
        rio.OnAfterExecute = {};
        const QString streamed = failureOfListar();
        QByteArray copy; // the tree reads what something else holds
        rio.OnAfterExecute = [&](const QString &, const QByteArray &body) { copy = body; };
        const QString tree = failureOfListar();
        // Also keeps two empty messages from passing as equal below. Where a message names no
        // column, indexOf gives -1 and left(-1) keeps the whole text.
        ASSERT_TRUE(tree.startsWith(u"A resposta não está no formato XML esperado: "_s + c.what))
            << tree.toStdString();
        // The same text to the line; the two parsers may place a column apart.
        EXPECT_EQ(
            streamed.left(streamed.indexOf(u", coluna")), tree.left(tree.indexOf(u", coluna")));
    }
}

} // namespace
