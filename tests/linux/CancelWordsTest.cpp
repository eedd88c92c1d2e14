// The words that name a dialog's cancel or close button, from the toolkits'
// translations.

#include "model/Log.h"
#include "platform/linux/CancelWords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace tipwell {
namespace {

using Entries = QList<std::pair<QByteArray, QByteArray>>;

// A gettext catalogue as msgfmt writes one: header, table of originals,
// table of translations, then the strings, each ending in a NUL.
QByteArray catalogue(Entries entries, bool bigEndian = false) {
    std::sort(entries.begin(), entries.end());
    const quint32 n = quint32(entries.size());
    QByteArray out;
    auto put = [&](quint32 v) {
        char bytes[4];
        if (bigEndian) qToBigEndian(v, bytes);
        else qToLittleEndian(v, bytes);
        out.append(bytes, 4);
    };
    const quint32 originals = 28, translations = originals + 8 * n;
    put(0x950412deu);
    put(0);
    put(n);
    put(originals);
    put(translations);
    put(0);
    put(0);
    QByteArray strings;
    const quint32 stringsAt = translations + 8 * n;
    QList<quint32> at;
    for (const auto& e : entries) {
        at.append(stringsAt + quint32(strings.size()));
        strings.append(e.first).append('\0');
    }
    for (const auto& e : entries) {
        at.append(stringsAt + quint32(strings.size()));
        strings.append(e.second).append('\0');
    }
    for (quint32 i = 0; i < n; ++i) {
        put(quint32(entries[i].first.size()));
        put(at[i]);
    }
    for (quint32 i = 0; i < n; ++i) {
        put(quint32(entries[i].second.size()));
        put(at[n + i]);
    }
    return out + strings;
}

const Entries& german() {
    static const Entries entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"_Cancel", "_Abbrechen"},
        {"Stock label\x04_Close", "S_chließen"},
        {"_Open", "_Öffnen"},
        {QByteArray("%d file\0%d files", 16), QByteArray("%d Datei\0%d Dateien", 19)},
    };
    return entries;
}

TEST(CancelWords, KeysLeaveOutMnemonicsSpacesAndCase) {
    struct Case {
        const char* label;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"_Cancel", "cancel"},
        {"&Close", "close"},
        {"S_chließen", "schliessen"},
        {"SCHLIESSEN", "schliessen"},
        {"  Cancel   ", "cancel"},
        {"CANCEL", "cancel"},
        {"取消(_C)", "取消"},
        {"取消(C)", "取消"},
        {"キャンセル (&C)", "キャンセル"},
        {"Save && Close", "save & close"},
        {"snake__case", "snake_case"},
        {"Close (2 tabs)", "close (2 tabs)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CancelWords::key(QString::fromUtf8(c.label)), QString::fromUtf8(c.key));
    }
}

TEST(CancelWords, ACatalogueGivesTheWantedTranslationsOnly) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const auto found = CancelWords::fromCatalogue(
            catalogue(german(), big), {"_Cancel", "Stock label\x04_Close", "_Close", QByteArray("%d file\0%d files", 16)});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->value("_Cancel"), QStringLiteral("_Abbrechen"));
        EXPECT_EQ(found->value("Stock label\x04_Close"), QStringLiteral("S_chließen"));
        EXPECT_FALSE(found->contains("_Close"));  // not in it
        EXPECT_FALSE(found->contains("_Open"));   // not wanted
        EXPECT_EQ(found->value(QByteArray("%d file\0%d files", 16)), QStringLiteral("%d Datei"));
    }
}

TEST(CancelWords, ABrokenCatalogueGivesNothing) {
    const QByteArray good = catalogue(german());
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'x';
    QByteArray pastTheEnd = good;
    qToLittleEndian<quint32>(quint32(good.size()), pastTheEnd.data() + 28);  // the first original's length
    QByteArray hugeCount = good;
    qToLittleEndian<quint32>(0xffffffffu, hugeCount.data() + 8);
    for (const QByteArray& bytes : {QByteArray(), good.left(19), wrongMagic, pastTheEnd, hugeCount, good.left(60)}) {
        EXPECT_FALSE(CancelWords::fromCatalogue(bytes, {"_Cancel"}));
    }
}

// A catalogue whose every entry is the same id and the same translation,
// each string stored once.
QByteArray repeatedEntry(quint32 count, const QByteArray& original, const QByteArray& translation) {
    QByteArray out;
    auto put = [&](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        out.append(bytes, 4);
    };
    const quint32 originals = 28, translations = originals + 8 * count, strings = translations + 8 * count;
    for (quint32 v : {0x950412deu, 0u, count, originals, translations, 0u, 0u}) put(v);
    for (quint32 i = 0; i < count; ++i) {
        put(quint32(original.size()));
        put(strings);
    }
    for (quint32 i = 0; i < count; ++i) {
        put(quint32(translation.size()));
        put(strings + quint32(original.size()) + 1);
    }
    return out + original + '\0' + translation + '\0';
}

TEST(CancelWords, AnIdRepeatedOverTheWholeCatalogueIsDecodedOnce) {
    // Decoded once per entry, these took minutes.
    const QByteArray word = "_Abbrechen";
    const auto found = CancelWords::fromCatalogue(repeatedEntry(200'000, "_Cancel", word), {"_Cancel"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value("_Cancel"), QStringLiteral("_Abbrechen"));

    // A translation of a megabyte is no button's name.
    const auto tooLong =
        CancelWords::fromCatalogue(repeatedEntry(200'000, "_Cancel", QByteArray(1 << 20, 'x')), {"_Cancel"});
    ASSERT_TRUE(tooLong);
    EXPECT_TRUE(tooLong->isEmpty());
}

TEST(CancelWords, ACatalogueLargerThanAnyGtkOneIsNotRead) {
    QTemporaryDir locale;
    ASSERT_TRUE(locale.isValid());
    ASSERT_TRUE(QDir(locale.path()).mkpath(QStringLiteral("de/LC_MESSAGES")));
    QFile mo(locale.filePath(QStringLiteral("de/LC_MESSAGES/gtk30.mo")));
    ASSERT_TRUE(mo.open(QIODevice::WriteOnly));
    const QByteArray bytes = catalogue(german()) + QByteArray(3 * 1024 * 1024, '\0');
    ASSERT_EQ(mo.write(bytes), bytes.size());
    mo.close();
    QStringList lines;
    const LogSink previous = setLogSink([&](const QString& line) { lines.append(line); });
    const QSet<QString> words =
        CancelWords::forLanguages({QStringLiteral("de")}, {locale.path(), locale.filePath(QStringLiteral("no-qt"))});
    setLogSink(previous);
    EXPECT_EQ(words, (QSet<QString>{QStringLiteral("cancel"), QStringLiteral("close")}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("gtk30.mo is larger than any GTK catalogue (2 MB), not read")))
        << lines[0].toStdString();
}

TEST(CancelWords, TheUsersLanguagesAddTheirWordsToTheEnglishOnes) {
    QTemporaryDir locale;
    ASSERT_TRUE(locale.isValid());
    ASSERT_TRUE(QDir(locale.path()).mkpath(QStringLiteral("de/LC_MESSAGES")));
    QFile mo(locale.filePath(QStringLiteral("de/LC_MESSAGES/gtk30.mo")));
    ASSERT_TRUE(mo.open(QIODevice::WriteOnly));
    ASSERT_EQ(mo.write(catalogue(german())), catalogue(german()).size());
    mo.close();
    const CancelWords::Sources sources{locale.path(), locale.filePath(QStringLiteral("no-qt"))};
    const QSet<QString> english{QStringLiteral("cancel"), QStringLiteral("close")};
    const QSet<QString> withGerman = english + QSet<QString>{QStringLiteral("abbrechen"), QStringLiteral("schliessen")};
    struct Case {
        QStringList languages;
        QSet<QString> words;
    };
    const std::vector<Case> cases = {
        {{}, english},
        {{QStringLiteral("de")}, withGerman},
        {{QStringLiteral("de-AT")}, withGerman},  // no Austrian one: the German
        {{QStringLiteral("fr-FR"), QStringLiteral("de-DE")}, withGerman},
        {{QStringLiteral("fr-FR")}, english},
        {{QStringLiteral("C")}, english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages.join(u',').toStdString());
        EXPECT_EQ(CancelWords::forLanguages(c.languages, sources), c.words);
    }
}

TEST(CancelWords, GtksInstalledGermanCatalogueIsRead) {
    const CancelWords::Sources system{QStringLiteral("/usr/share/locale"), QString()};
    if (!QFile::exists(QStringLiteral("/usr/share/locale/de/LC_MESSAGES/gtk30.mo")))
        GTEST_SKIP() << "GTK's German translations are not installed";
    const QSet<QString> words = CancelWords::forLanguages({QStringLiteral("de-DE")}, system);
    EXPECT_TRUE(words.contains(QStringLiteral("abbrechen")));
    EXPECT_TRUE(words.contains(QStringLiteral("schliessen")));
    EXPECT_TRUE(words.contains(QStringLiteral("cancel")));
}

}  // namespace
}  // namespace tipwell
