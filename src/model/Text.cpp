#include "model/Text.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <limits>
#include <vector>

namespace tipwell::Text {

namespace {

// A code unit that is a whole character whatever surrounds it (apart from a
// CR LF pair): no surrogate, combining mark, joiner, prepended mark or Hangul
// jamo. Nothing below U+0300 combines.
bool standsAlone(char16_t unit) {
    if (unit < 0x300) return true;
    if (QChar::isSurrogate(unit)) return false;
    const int kind = u_getIntPropertyValue(unit, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_OTHER || kind == U_GCB_CONTROL;
}

bool isAscii(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

// Calls `visit(end)` with the end offset of each user-perceived character, in
// order, until it returns false. Most texts are made only of units that stand
// alone; they are walked directly, since full segmentation costs microseconds.
template <class Visit>
void forEachGraphemeEnd(const QString& text, Visit visit) {
    const qsizetype size = text.size();
    if (size == 0) return;
    bool simple = true;
    for (QChar c : text) {
        if (!standsAlone(c.unicode())) { simple = false; break; }
    }
    if (simple) {
        for (qsizetype i = 0; i < size; ++i) {
            if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
            if (!visit(i + 1)) return;
        }
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0 || !visit(next) || next >= size) return;
    }
}

}  // namespace

std::vector<qsizetype> graphemeEnds(const QString& text) {
    std::vector<qsizetype> ends;
    ends.reserve(static_cast<size_t>(text.size()));
    forEachGraphemeEnd(text, [&](qsizetype end) {
        ends.push_back(end);
        return true;
    });
    return ends;
}

QStringList graphemes(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    forEachGraphemeEnd(text, [&](qsizetype end) {
        out.append(text.mid(start, end - start));
        start = end;
        return true;
    });
    return out;
}

qsizetype graphemeCount(const QString& text) {
    qsizetype count = 0;
    forEachGraphemeEnd(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString truncatedGraphemes(const QString& text, qsizetype maxCharacters) {
    if (maxCharacters <= 0) return {};
    if (text.size() <= maxCharacters) return text;  // fewer units than the limit
    qsizetype count = 0;
    qsizetype cut = text.size();
    forEachGraphemeEnd(text, [&](qsizetype end) {
        if (++count < maxCharacters) return true;
        cut = end;
        return false;
    });
    return cut >= text.size() ? text : text.left(cut);
}

QString nfc(const QString& text) {
    // Pure ASCII is always NFC.
    if (isAscii(text)) return text;
    return text.normalized(QString::NormalizationForm_C);
}

QString trimSpacesTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text) {
    for (QChar c : text) {
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

QString lowercased(const QString& text) {
    // Most texts are ASCII: lower-cased here without Qt's general case mapping,
    // and shared as they are when nothing changes.
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) return text.toLower();
        if (c >= u'A' && c <= u'Z') break;
    }
    if (i == text.size()) return text;
    QString out = text;
    char16_t* data = reinterpret_cast<char16_t*>(out.data());
    for (; i < out.size(); ++i) {
        const char16_t c = data[i];
        if (c >= 0x80) return text.toLower();
        if (c >= u'A' && c <= u'Z') data[i] = char16_t(c + 32);
    }
    return out;
}
QString uppercased(const QString& text) { return text.toUpper(); }

QString folded(const QString& text) {
    // Folding ASCII is lower-casing it.
    if (isAscii(text)) return lowercased(text);
    // ICU counts in 32 bits; Qt's simple folding serves beyond that.
    if (text.size() > std::numeric_limits<int32_t>::max() / 3 - 1) return text.toCaseFolded();
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t srcLen = static_cast<int32_t>(text.size());
    // Full folding can grow a string up to three times.
    std::vector<UChar> buffer(static_cast<size_t>(srcLen) * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = u_strFoldCase(buffer.data(), static_cast<int32_t>(buffer.size()), src, srcLen,
                                U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(static_cast<size_t>(len) + 1);
        status = U_ZERO_ERROR;
        len = u_strFoldCase(buffer.data(), static_cast<int32_t>(buffer.size()), src, srcLen,
                            U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status)) return text.toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(buffer.data()), len);
}

bool containsIgnoringCase(const QString& haystack, const QString& needle) {
    if (needle.isEmpty()) return false;
    // Full folding of ASCII is plain lower-casing: no allocation needed.
    if (isAscii(haystack) && isAscii(needle)) return haystack.contains(needle, Qt::CaseInsensitive);
    return nfc(folded(haystack)).contains(nfc(folded(needle)));
}

bool equalsIgnoringCase(const QString& a, const QString& b) {
    if (isAscii(a) && isAscii(b)) return a.compare(b, Qt::CaseInsensitive) == 0;
    return nfc(folded(a)) == nfc(folded(b));
}

int compareCodePoints(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y) continue;
        // Surrogates (D800-DFFF) encode code points above U+FFFF, which sort
        // after every BMP unit; lift them above E000-FFFF.
        auto key = [](char16_t u) -> uint32_t {
            return (u >= 0xD800 && u <= 0xDFFF) ? uint32_t(u) + 0x2000 : (u >= 0xE000 ? uint32_t(u) - 0x800 : u);
        };
        return key(x) < key(y) ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool hasNumericValue(char32_t codePoint) {
    return u_getNumericValue(static_cast<UChar32>(codePoint)) != U_NO_NUMERIC_VALUE;
}

bool containsNumeric(const QString& text) {
    for (char32_t cp : text.toUcs4()) {
        if (hasNumericValue(cp)) return true;
    }
    return false;
}

char32_t firstScalar(QStringView text) {
    if (text.isEmpty()) return 0;
    const QChar c = text[0];
    if (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text[1]);
    }
    return c.unicode();
}

bool isLetter(char32_t codePoint) { return u_isalpha(static_cast<UChar32>(codePoint)); }

bool isNumber(char32_t codePoint) {
    const auto cat = u_charType(static_cast<UChar32>(codePoint));
    return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

bool isWhitespace(char32_t codePoint) { return u_isUWhiteSpace(static_cast<UChar32>(codePoint)); }

QString escapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        if (cp == '\n') out += QStringLiteral("\\n");
        else if (cp == '\r') out += QStringLiteral("\\r");
        else if (cp == '\t') out += QStringLiteral("\\t");
        else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
            out += QStringLiteral("\\u{%1}").arg(uint(cp), 0, 16);
        } else {
            out += QString::fromUcs4(&cp, 1);
        }
    }
    return out;
}

}  // namespace tipwell::Text
