#include "model/DesktopEntry.h"

#include <QByteArrayView>

#include <array>
#include <vector>

namespace tipwell::DesktopEntry {

namespace {

// The names a wanted key may appear under, as bytes, so that a line's name
// is compared without being decoded.
struct Names {
    QByteArray plain, byLocale, byLanguage;
};

// The bytes QByteArray::trimmed() takes away.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

QList<std::optional<QString>> values(const QByteArray& text, const QList<Wanted>& wanted, const QString& locale) {
    const QString language = locale.section(u'_', 0, 0);
    std::vector<Names> names;
    names.reserve(size_t(wanted.size()));
    for (const Wanted& w : wanted) {
        Names n{w.key.toUtf8(), {}, {}};
        if (w.localized && !locale.isEmpty()) n.byLocale = (w.key + u'[' + locale + u']').toUtf8();
        if (w.localized && !language.isEmpty()) n.byLanguage = (w.key + u'[' + language + u']').toUtf8();
        names.push_back(std::move(n));
    }
    // Per key: plain, by language, by locale.
    std::vector<std::array<std::optional<QString>, 3>> found(names.size());
    // A line whose first byte starts no wanted name is passed unread: most
    // of a large file is translations of keys nobody asked for.
    std::array<bool, 256> firsts{};
    for (const Names& n : names) {
        if (!n.plain.isEmpty()) firsts[uchar(n.plain.front())] = true;
    }

    bool inEntry = false;
    const QByteArrayView all(text);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) end = all.size();
        QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        qsizetype lead = 0;
        while (lead < line.size() && isBlank(line[lead])) ++lead;
        if (lead == line.size()) continue;
        const uchar first = uchar(line[lead]);
        if (first != '[' && !firsts[first]) continue;
        line = line.sliced(lead).trimmed();
        if (line.startsWith('[')) {
            inEntry = line == QByteArrayView("[Desktop Entry]");
            continue;
        }
        if (!inEntry) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArrayView name = line.first(eq).trimmed();
        for (size_t i = 0; i < names.size(); ++i) {
            const Names& n = names[i];
            const int form = name == QByteArrayView(n.plain)                                   ? 0
                             : !n.byLocale.isEmpty() && name == QByteArrayView(n.byLocale)     ? 2
                             : !n.byLanguage.isEmpty() && name == QByteArrayView(n.byLanguage) ? 1
                                                                                               : -1;
            if (form < 0) continue;
            // Only the lines of wanted keys are decoded.
            QString value = QString::fromUtf8(line.sliced(eq + 1)).trimmed();
            if (!value.isEmpty()) found[i][size_t(form)] = std::move(value);
        }
    }

    QList<std::optional<QString>> out;
    out.reserve(wanted.size());
    for (auto& forms : found) out.append(forms[2] ? forms[2] : forms[1] ? forms[1] : forms[0]);
    return out;
}

std::optional<QString> value(const QByteArray& text, const QString& key, const QString& locale) {
    return values(text, {{key, true}}, locale).front();
}

}  // namespace tipwell::DesktopEntry
