#pragma once
// The one place for Unicode handling: user-perceived characters (grapheme
// clusters), NFC, trimming of spaces and tabs, case-insensitive search,
// code-point ordering and the Unicode numeric property.

#include <QString>
#include <QStringList>

#include <vector>

namespace tipwell::Text {

// The text split into user-perceived characters (extended grapheme clusters).
QStringList graphemes(const QString& text);

// Number of user-perceived characters.
qsizetype graphemeCount(const QString& text);

// The code-unit offset at which each user-perceived character ends, in order;
// the last is the text's length. Empty for an empty text.
std::vector<qsizetype> graphemeEnds(const QString& text);

// Unicode Normalization Form C.
QString nfc(const QString& text);

// Trims U+0020 and U+0009 from both ends; nothing else counts as blank here.
QString trimSpacesTabs(const QString& text);

// True when nothing is left after trimming spaces and tabs.
bool isBlank(const QString& text);

// Locale-independent full Unicode lower-casing and upper-casing.
QString lowercased(const QString& text);
QString uppercased(const QString& text);

// Full Unicode case folding (for caseless comparison).
QString folded(const QString& text);

// Case-insensitive substring search using full case folding. An empty needle
// matches nothing.
bool containsIgnoringCase(const QString& haystack, const QString& needle);

// Case-insensitive equality using full case folding.
bool equalsIgnoringCase(const QString& a, const QString& b);

// Plain string order: compares by Unicode code points (not UTF-16 units).
int compareCodePoints(const QString& a, const QString& b);
inline bool codePointLess(const QString& a, const QString& b) { return compareCodePoints(a, b) < 0; }

// True when the code point has a Unicode numeric value (digits, numerals,
// fractions, ...).
bool hasNumericValue(char32_t codePoint);

// True when any code point of the text has a Unicode numeric value.
bool containsNumeric(const QString& text);

// The first Unicode scalar of the text, or 0 for an empty text.
char32_t firstScalar(QStringView text);

// Unicode general-category tests on a code point.
bool isLetter(char32_t codePoint);
bool isNumber(char32_t codePoint);
bool isWhitespace(char32_t codePoint);

// Replaces control characters with escapes (\n, \t, \u{..}) so that text from
// other programs can never forge or break a log line.
QString escapeControls(const QString& text);

// Cuts the text to at most `maxCharacters` user-perceived characters.
QString truncatedGraphemes(const QString& text, qsizetype maxCharacters);

}  // namespace tipwell::Text
