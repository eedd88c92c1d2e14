#include "model/HintKeys.h"

#include <QCryptographicHash>

namespace tipwell::HintKeys {

QString bounded(const QString& key) {
    if (key.size() <= maxLength) return key;
    // Never half a surrogate pair at the cut.
    qsizetype cut = 200;
    if (key.at(cut - 1).isHighSurrogate()) --cut;
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return key.left(cut) + QStringLiteral("…#") + QString::fromLatin1(digest.toHex());
}

}  // namespace tipwell::HintKeys
