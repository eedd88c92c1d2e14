#pragma once
// What the model tests share: plain texts for readable failure messages, and
// the check that a table of documents fails to decode as a whole.

#include "model/Json.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tipwell::test {

inline std::string str(const QString& text) { return text.toStdString(); }

inline std::vector<std::string> strs(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& item : list) out.push_back(item.toStdString());
    return out;
}

// The keys of a JSON object, sorted as Qt keeps them.
inline std::vector<std::string> keysOf(const QJsonObject& object) { return strs(object.keys()); }

// A JSON object that the test itself writes, so it must parse.
inline QJsonObject objectOf(const char* json) {
    const auto object = Json::parseObject(QByteArray(json));
    EXPECT_TRUE(object.has_value()) << json;
    return object.value_or(QJsonObject{});
}

// A document that must not decode; `message` is the exact error when given.
struct BadDocument {
    const char* name;
    QByteArray json;
    std::string message = {};
};

// Every document fails with `decode(bytes, &error)` and an error to show.
template <class Decode>
void expectDecodeFailures(const std::vector<BadDocument>& documents, Decode decode) {
    for (const BadDocument& document : documents) {
        SCOPED_TRACE(document.name);
        QString error;
        EXPECT_FALSE(decode(document.json, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
        if (!document.message.empty()) {
            EXPECT_EQ(str(error), document.message);
        }
    }
}

// The same for objects decoded by a type's fromJson; each text names itself.
template <class Decode>
void expectObjectFailures(const std::vector<const char*>& jsons, Decode fromJson) {
    std::vector<BadDocument> documents;
    for (const char* json : jsons) documents.push_back({json, QByteArray(json)});
    expectDecodeFailures(documents, [&](const QByteArray& bytes, QString* error) {
        return fromJson(objectOf(bytes.constData()), error);
    });
}

}  // namespace tipwell::test
