// Names the backend reads from the desktop: the keyboard layout of the
// selected group, and the localized name of an application's desktop file.

#include "ZeroEnded.h"
#include "platform/linux/AppIdentity.h"
#include "platform/linux/LinuxKeyboardLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace tipwell {
namespace {

using test::zeroEnded;

TEST(LinuxKeyboardLayout, NarrowsTheRulesNamesToTheSelectedGroup) {
    struct Case {
        const char* name;
        QByteArray value;
        int group;
        std::optional<KeyboardLayoutNames> expected;
    };
    const std::vector<Case> cases = {
        {"one layout", zeroEnded({"evdev", "pc105", "us", "", ""}), 0,
         KeyboardLayoutNames{"evdev", "pc105", "us", "", ""}},
        {"second group", zeroEnded({"evdev", "pc105", "us,fr", ",azerty", "grp:alt_shift_toggle"}), 1,
         KeyboardLayoutNames{"evdev", "pc105", "fr", "azerty", "grp:alt_shift_toggle"}},
        {"first group of two", zeroEnded({"evdev", "pc105", "de,us", "nodeadkeys,", ""}), 0,
         KeyboardLayoutNames{"evdev", "pc105", "de", "nodeadkeys", ""}},
        {"group past the list falls back to the first", zeroEnded({"evdev", "pc105", "gb", "", ""}), 2,
         KeyboardLayoutNames{"evdev", "pc105", "gb", "", ""}},
        {"fewer variants than layouts", zeroEnded({"evdev", "", "us,ru", "", ""}), 1,
         KeyboardLayoutNames{"evdev", "", "ru", "", ""}},
        {"no layout", zeroEnded({"evdev", "pc105", "", "", ""}), 0, std::nullopt},
        {"empty value", QByteArray(), 0, std::nullopt},
        {"cut short after the layouts", QByteArray("base\0pc104\0ch", 13), 0,
         KeyboardLayoutNames{"base", "pc104", "ch", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinuxKeyboardLayout::namesForGroup(c.value, c.group), c.expected);
    }
}

TEST(AppIdentity, TakesTheDesktopEntryNameForTheLocale) {
    const QByteArray file =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Files\n"
        "Name[de]=Dateien\n"
        "Name[pt_BR]=Arquivos\n"
        "GenericName=File Manager\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n";
    struct Case {
        const char* locale;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"de_DE", "Dateien"}, {"pt_BR", "Arquivos"}, {"pt_PT", "Files"},
                                           {"en_US", "Files"}, {"", "Files"}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(AppIdentity::desktopEntryName(file, QString::fromLatin1(c.locale)), QString::fromUtf8(c.expected));
    }
    // Names of other groups and empty names do not count.
    EXPECT_FALSE(AppIdentity::desktopEntryName("[Desktop Action x]\nName=X\n[Desktop Entry]\nName=\n", "en"));
}

TEST(AppIdentity, TakesTheLaunchersDesktopFileOnlyWhenLeftForThisProcess) {
    const char* file = "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.Nautilus.desktop";
    struct Case {
        const char* name;
        QByteArray environ;
        std::optional<QString> expected;
    };
    const QString nautilus = QStringLiteral("/usr/share/applications/org.gnome.Nautilus.desktop");
    const std::vector<Case> cases = {
        {"left for this process", zeroEnded({"HOME=/home/u", file, "GIO_LAUNCHED_DESKTOP_FILE_PID=4242"}), nautilus},
        // A terminal started by the launcher passes its environment on to
        // everything started in it.
        {"inherited from the launched process", zeroEnded({file, "GIO_LAUNCHED_DESKTOP_FILE_PID=4000"}), std::nullopt},
        {"inherited, with an older launcher's hint too",
         zeroEnded({file, "GIO_LAUNCHED_DESKTOP_FILE_PID=4000", "BAMF_DESKTOP_FILE_HINT=/x/other.desktop"}),
         std::nullopt},
        {"a launcher that names no process", zeroEnded({file}), nautilus},
        {"the older launcher's hint", zeroEnded({"BAMF_DESKTOP_FILE_HINT=/x/other.desktop"}),
         QStringLiteral("/x/other.desktop")},
        {"empty hint", zeroEnded({"GIO_LAUNCHED_DESKTOP_FILE=", "GIO_LAUNCHED_DESKTOP_FILE_PID=4242"}), std::nullopt},
        {"a name that only begins the same", zeroEnded({"GIO_LAUNCHED_DESKTOP_FILE_X=/a.desktop"}), std::nullopt},
        {"no hint", zeroEnded({"PATH=/usr/bin"}), std::nullopt},
        {"nothing readable", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppIdentity::launcherDesktopFile(c.environ, 4242), c.expected);
    }
}

TEST(AppIdentity, DesktopIdsLoseFolderAndEnding) {
    EXPECT_EQ(AppIdentity::desktopIdFromFileName("/usr/share/applications/org.gnome.Nautilus.desktop"),
              "org.gnome.Nautilus");
    EXPECT_EQ(AppIdentity::desktopIdFromFileName("firefox-esr.desktop"), "firefox-esr");
    EXPECT_EQ(AppIdentity::desktopIdFromFileName("tipwell-test-app"), "tipwell-test-app");
}

}  // namespace
}  // namespace tipwell
