#pragma once
// A rule pack: one file's rules and the applications or sites they serve.

#include "model/Rule.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tipwell {

struct Pack {
    QString name{};
    std::optional<QStringList> apps{};
    std::optional<QStringList> sites{};
    std::optional<QString> appName{};
    std::optional<qint64> version{};
    std::optional<QString> note{};
    std::optional<QString> requiresRunning{};
    std::optional<qint64> priority{};
    std::optional<bool> enableWebAccessibility{};
    QList<Rule> rules{};
    QString file{};  // not in JSON; set by the store

    // Serves every application.
    bool isGlobal() const;
    // One of the pack's sites covers the page at this URL.
    bool covers(const QUrl& url) const;
    // Bundle id to the upper-case letters the packs teach without modifiers.
    static QHash<QString, QSet<QString>> bareLetters(const QList<Pack>& packs);

    QJsonObject toJson() const;
    static std::optional<Pack> fromJson(const QJsonObject& object, QString* error = nullptr);
    // Decodes a pack from the bytes of a JSON document.
    static std::optional<Pack> decode(const QByteArray& bytes, QString* error = nullptr);
};

}  // namespace tipwell
