#include "model/ModelTestSupport.h"
#include "model/Text.h"

#include <gtest/gtest.h>

#include <QTextBoundaryFinder>

#include <vector>

namespace tipwell {
namespace {

using namespace test;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Qt's own segmentation, the reference for every text.
std::vector<qsizetype> referenceEnds(const QString& text) {
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        ends.push_back(next);
        if (next >= text.size()) break;
    }
    return ends;
}

// ---------------------------------------------------------------------------
// User-perceived characters

TEST(TextGraphemes, Table) {
    struct Case {
        const char* name;
        QString text;
        QStringList characters;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), {}},
        {"ASCII", u("⌘K"), {u("⌘"), u("K")}},
        {"CR LF is one character", u("a\r\nb"), {u("a"), u("\r\n"), u("b")}},
        {"LF CR is two", u("\n\r"), {u("\n"), u("\r")}},
        {"combining mark joins its letter", u("Cafe\xCC\x81!"), {u("C"), u("a"), u("f"), u("e\xCC\x81"), u("!")}},
        {"a mark on a space", u("a \xCC\x81"), {u("a"), u(" \xCC\x81")}},
        {"emoji with a skin tone", u("👍🏽x"), {u("👍🏽"), u("x")}},
        {"family joined by ZWJ", u("👨‍👩‍👧."), {u("👨‍👩‍👧"), u(".")}},
        {"flag of two regional indicators", u("🇫🇷"), {u("🇫🇷")}},
        {"Hangul jamo", u("\xE1\x84\x80\xE1\x85\xA1"), {u("\xE1\x84\x80\xE1\x85\xA1")}},
        {"Devanagari with a spacing mark", u("कि"), {u("कि")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strs(Text::graphemes(c.text)), strs(c.characters));
        EXPECT_EQ(Text::graphemeCount(c.text), c.characters.size());
        EXPECT_EQ(Text::graphemeEnds(c.text), referenceEnds(c.text));
    }
}

// Most texts skip full segmentation; every code unit of the basic plane, on
// its own and between others, must still split exactly as Qt splits it.
TEST(TextGraphemes, AgreeWithQtForEveryBasicPlaneUnit) {
    int mismatches = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c)) continue;
        const QChar ch(static_cast<char16_t>(c));
        QString text = QString(ch) + u'a' + ch + ch + u'\r' + ch + u'\n';
        if (Text::graphemeEnds(text) != referenceEnds(text) && ++mismatches <= 5) {
            ADD_FAILURE() << "U+" << std::hex << uint32_t(c);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TextGraphemes, Truncated) {
    struct Case {
        QString text;
        qsizetype max;
        QString want;
    };
    const std::vector<Case> cases = {
        {u("abcdef"), 3, u("abc")},
        {u("abc"), 3, u("abc")},
        {u("abc"), 5, u("abc")},
        {u("abc"), 0, QString()},
        {u("abc"), -1, QString()},
        {u("e\xCC\x81" "e\xCC\x81" "e\xCC\x81"), 2, u("e\xCC\x81" "e\xCC\x81")},
        {u("👍🏽👍🏽"), 1, u("👍🏽")},
        {u("a\r\nb"), 2, u("a\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.text) + " / " + std::to_string(c.max));
        EXPECT_EQ(str(Text::truncatedGraphemes(c.text, c.max)), str(c.want));
    }
}

// ---------------------------------------------------------------------------
// Case

TEST(TextCase, LowercasedAgreesWithFullCaseMapping) {
    for (const char* text : {"", "back", "Back", "BACK", "Close Tab ⌘W", "ÜBERSICHT", "AB\xC3\x87", "ABİ", "ΣΑΣ",
                             "MIXED ascii THEN Ω", "123 !?"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(str(Text::lowercased(u(text))), str(u(text).toLower()));
    }
}

TEST(TextCase, ContainsIgnoringCase) {
    struct Case {
        const char* haystack;
        const char* needle;
        bool want;
    };
    const std::vector<Case> cases = {
        {"Research", "search", true},
        {"SEARCH", "search", true},
        {"Search mail", "mail box", false},
        {"anything", "", false},  // an empty needle matches nothing
        {"", "", false},
        {"", "a", false},
        {"Hauptstraße", "STRASSE", true},  // full folding
        {"STRASSE", "straße", true},
        {"Übersicht", "üBER", true},
        {"Cafe\xCC\x81", "café", true},  // compared in composed form
        {"office", "ﬃ", true},
        {"Back", "Bäck", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        EXPECT_EQ(Text::containsIgnoringCase(u(c.haystack), u(c.needle)), c.want);
    }
}

TEST(TextCase, EqualsIgnoringCaseAndFolded) {
    EXPECT_TRUE(Text::equalsIgnoringCase(u("Back"), u("bACK")));
    EXPECT_FALSE(Text::equalsIgnoringCase(u("Back"), u("Backs")));
    EXPECT_TRUE(Text::equalsIgnoringCase(u("Straße"), u("STRASSE")));
    EXPECT_TRUE(Text::equalsIgnoringCase(QString(), QString()));
    EXPECT_EQ(str(Text::folded(u("Straße"))), "strasse");
    EXPECT_EQ(str(Text::folded(QString())), "");
    EXPECT_EQ(str(Text::folded(u("Close TAB (⌘W)"))), "close tab (⌘w)");
    EXPECT_EQ(str(Text::folded(u("MiXeD 42"))), "mixed 42");
}

// ---------------------------------------------------------------------------
// Blanks, order, numbers, escapes

TEST(TextBlanks, OnlySpacesAndTabs) {
    EXPECT_EQ(str(Text::trimSpacesTabs(u(" \t Save \t"))), "Save");
    EXPECT_EQ(str(Text::trimSpacesTabs(u("\nSave\n"))), "\nSave\n");
    EXPECT_EQ(str(Text::trimSpacesTabs(u("\xC2\xA0Save"))), "\xC2\xA0Save");  // no-break space stays
    EXPECT_TRUE(Text::isBlank(u(" \t ")));
    EXPECT_TRUE(Text::isBlank(QString()));
    EXPECT_FALSE(Text::isBlank(u(" \n ")));
    EXPECT_FALSE(Text::isBlank(u("\xC2\xA0")));
}

TEST(TextOrder, ByCodePoints) {
    // In UTF-16 units U+10000 sorts before U+FFFF; by code points it is after.
    EXPECT_LT(Text::compareCodePoints(u("\xEF\xBF\xBF"), u("\xF0\x90\x80\x80")), 0);
    EXPECT_GT(Text::compareCodePoints(u("\xF0\x90\x80\x80"), u("\xEE\x80\x80")), 0);
    EXPECT_LT(Text::compareCodePoints(u("2026-05-01"), u("2026-05-10")), 0);
    EXPECT_LT(Text::compareCodePoints(u("ab"), u("abc")), 0);
    EXPECT_EQ(Text::compareCodePoints(u("é"), u("é")), 0);
    EXPECT_TRUE(Text::codePointLess(u("B"), u("a")));
}

TEST(TextNumbers, NumericProperty) {
    for (const char* text : {"7", "Ⅳ", "½", "٣", "x²"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Text::containsNumeric(u(text)));
    }
    for (const char* text : {"", "movie_player", "status.problems", "«r»"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Text::containsNumeric(u(text)));
    }
}

TEST(TextScalars, FirstScalar) {
    EXPECT_EQ(Text::firstScalar(QString()), 0u);
    EXPECT_EQ(Text::firstScalar(u("abc")), U'a');
    EXPECT_EQ(Text::firstScalar(u("😀x")), U'😀');
    EXPECT_EQ(Text::firstScalar(u("e\xCC\x81")), U'e');
}

TEST(TextEscapes, ControlsCannotBreakALogLine) {
    struct Case {
        QString text;
        const char* want;
    };
    const std::vector<Case> cases = {
        {u("plain ⌘ text"), "plain ⌘ text"},
        {u("two\nlines\r"), "two\\nlines\\r"},
        {u("tab\t"), "tab\\t"},
        {u("bell\x07"), "bell\\u{7}"},
        {u("del\x7F"), "del\\u{7f}"},
        {u("next line\xC2\x85"), "next line\\u{85}"},
        {u("separator\xE2\x80\xA8"), "separator\\u{2028}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(str(Text::escapeControls(c.text)), c.want);
    }
}

TEST(TextNormalization, ComposedForm) {
    EXPECT_EQ(Text::nfc(u("Cafe\xCC\x81")), u("Café"));
    EXPECT_EQ(Text::nfc(u("plain")), u("plain"));
}

}  // namespace
}  // namespace tipwell
