#include "model/Json.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

TEST(JsonReader, WholeNumbersOnlyAndInRange) {
    struct Case {
        const char* json;
        std::optional<qint64> want;  // absent: the document fails
    };
    const std::vector<Case> cases = {
        {R"({"n": 3})", 3},
        {R"({"n": -3})", -3},
        {R"({"n": 3.0})", 3},
        {R"({"n": 1e3})", 1000},
        {R"({"n": 9223372036854775807})", std::numeric_limits<qint64>::max()},
        {R"({"n": -9223372036854775808})", std::numeric_limits<qint64>::min()},
        {R"({"n": 9223372036854775808})", std::nullopt},
        {R"({"n": 1e30})", std::nullopt},
        {R"({"n": 2.5})", std::nullopt},
        {R"({"n": "3"})", std::nullopt},
        {R"({"n": true})", std::nullopt},
        {R"({"n": [3]})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Json::Reader reader(objectOf(c.json));
        const auto n = reader.optInteger(QStringLiteral("n"));
        EXPECT_EQ(reader.ok(), c.want.has_value());
        if (c.want) {
            EXPECT_EQ(n, c.want);
        }
    }
}

TEST(JsonReader, TypesAreStrict) {
    Json::Reader reader(objectOf(R"({"b": 1, "s": 5, "l": ["a", 2], "o": [], "d": "1.5"})"));
    EXPECT_FALSE(reader.optBool(QStringLiteral("b")).has_value());
    EXPECT_FALSE(reader.ok());
    const QString first = reader.error();
    EXPECT_TRUE(first.contains(QStringLiteral("\"b\""))) << str(first);

    // Later failures keep the first message.
    EXPECT_FALSE(reader.optString(QStringLiteral("s")).has_value());
    EXPECT_FALSE(reader.optStringList(QStringLiteral("l")).has_value());
    EXPECT_FALSE(reader.optObject(QStringLiteral("o")).has_value());
    EXPECT_FALSE(reader.optNumber(QStringLiteral("d")).has_value());
    EXPECT_EQ(reader.error(), first);
}

TEST(JsonReader, AbsentNullAndRequired) {
    Json::Reader reader(objectOf(R"({"x": null, "name": "Pack"})"), QStringLiteral("pack"));
    EXPECT_FALSE(reader.has(QStringLiteral("x")));
    EXPECT_FALSE(reader.optString(QStringLiteral("x")).has_value());
    EXPECT_FALSE(reader.optString(QStringLiteral("missing")).has_value());
    EXPECT_TRUE(reader.ok());  // an absent or null optional is no failure
    EXPECT_EQ(str(reader.string(QStringLiteral("name"))), "Pack");

    reader.string(QStringLiteral("x"));  // required and null
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(str(reader.error()), R"(pack: "x" is missing)");
}

TEST(JsonReader, StringsAreReadComposed) {
    Json::Reader reader(objectOf("{\"t\": \"Cafe\xCC\x81\", \"l\": [\"e\xCC\x81\"]}"));
    EXPECT_EQ(reader.optString(QStringLiteral("t")), QStringLiteral("Café"));
    EXPECT_EQ(reader.optStringList(QStringLiteral("l")), QStringList{QStringLiteral("é")});
}

TEST(JsonNumbers, NonFiniteAreNeitherReadNorWritten) {
    EXPECT_FALSE(Json::toNumber(QJsonValue(std::numeric_limits<double>::infinity())).has_value());
    EXPECT_FALSE(Json::toNumber(QJsonValue(std::nan(""))).has_value());
    EXPECT_EQ(Json::toNumber(QJsonValue(1.5)), 1.5);
    EXPECT_EQ(Json::finiteNumber(std::nan("")).toDouble(), 0.0);
    EXPECT_EQ(Json::finiteNumber(-std::numeric_limits<double>::infinity()).toDouble(), 0.0);
    EXPECT_EQ(Json::finiteNumber(2.5).toDouble(), 2.5);
}

TEST(JsonParse, OnlyAnObjectIsADocument) {
    for (const char* bytes : {"", "[]", "\"text\"", "3", "{\"a\": 1} x", "{\"a\": }", "{\"a\": \"\xFF\"}"}) {
        SCOPED_TRACE(bytes);
        QString error;
        EXPECT_FALSE(Json::parseObject(QByteArray(bytes), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(Json::parseObject(QByteArray("{}")).has_value());
}

TEST(JsonWrite, SortedIndentedSlashesAsTheyAre) {
    const QJsonObject object{{QStringLiteral("b"), QStringLiteral("a/b")},
                             {QStringLiteral("a"), QJsonArray{1, 2}},
                             {QStringLiteral("c"), QStringLiteral("⌘")}};
    const QByteArray written = Json::write(object);
    EXPECT_LT(written.indexOf("\"a\""), written.indexOf("\"b\""));
    EXPECT_LT(written.indexOf("\"b\""), written.indexOf("\"c\""));
    EXPECT_TRUE(written.contains("\"a/b\""));
    EXPECT_TRUE(written.contains("\"⌘\""));  // UTF-8, not escaped
    EXPECT_TRUE(written.contains('\n'));
    EXPECT_EQ(Json::parseObject(written), object);
}

}  // namespace
}  // namespace tipwell
