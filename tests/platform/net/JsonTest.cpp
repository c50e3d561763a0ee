#include "net/Json.h"

#include "tests/support/UsersLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// nlohmann's reader hands strtod the number with the C library's own decimal point in place of
// the ".", and its writer prints doubles by itself: a Brazilian desktop reads and writes the
// bodies of the services as any other.
TEST(Json, NumbersReadAndWriteTheSameOnABrazilianDesktop)
{
    testsupport::UsersLocale desktop;
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    const std::string body = R"({"valor":1265.34,"peso":-0.5,"fator":2.5e-07,"grande":1e+300})";
    const auto ordered = net::parseJson(body, u"teste"_s);
    EXPECT_EQ(ordered["valor"].get<double>(), 1265.34);
    EXPECT_EQ(ordered["peso"].get<double>(), -0.5);
    EXPECT_EQ(ordered["fator"].get<double>(), 2.5e-7);
    EXPECT_EQ(ordered["grande"].get<double>(), 1e300);
    EXPECT_EQ(ordered.dump(), body);
    const auto plain = net::parseJson<nlohmann::json>(body, u"teste"_s);
    EXPECT_EQ(plain["valor"].get<double>(), 1265.34);
    EXPECT_EQ(nlohmann::json(1265.34).dump(), "1265.34");
}

// What a SAX handler that keeps a number's text (the Pix amounts) is handed.
struct NumberTexts : nlohmann::json_sax<nlohmann::json> {
    std::vector<std::string> texts;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &s) override
    {
        texts.push_back(s);
        return true;
    }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }
};

TEST(Json, ANumbersTextReachesTheHandlerAsSentOnABrazilianDesktop)
{
    testsupport::UsersLocale desktop;
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    NumberTexts handler;
    ASSERT_TRUE(net::saxParseJson<nlohmann::json>(
        R"({"original":12345678.91,"fator":2.5e-7})", &handler, u"teste"_s));
    EXPECT_EQ(handler.texts, (std::vector<std::string> { "12345678.91", "2.5e-7" }));
}

} // namespace
