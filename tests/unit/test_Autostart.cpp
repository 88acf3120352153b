// The login entry: the XDG desktop entry's content and quoting, its atomic replacement, a write
// that fails, and what the person is told (nothing written as administrator, success only after
// a successful write).
#include "platform/x11/XdgAutostart.h"

#include "edge/EdgeMenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string, so the comparison in the test fails
// instead of the helper.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(XdgAutostart, EntryStartsTheProgramInItsFolderWithoutArguments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The cfg folder does not exist yet, so success also means that registerProgram created the
    // folders down to autostart.
    XdgAutostart a(dir.filePath(QStringLiteral("cfg")));
    const AutostartResult r = a.registerProgram(QStringLiteral("/opt/orvane/orvane"), QStringLiteral("Orvane"), {});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.file, dir.filePath(QStringLiteral("cfg/autostart/Orvane.desktop")));
    // The comparison covers the whole file, so the order of the keys and the final newline count
    // too. Path is the folder part of the program path.
    EXPECT_EQ(readAll(r.file), "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Orvane\n"
                               "Exec=/opt/orvane/orvane\n"
                               "Path=/opt/orvane\n"
                               "Terminal=false\n"
                               "X-GNOME-Autostart-enabled=true\n");
}

// Plain paths stay bare. A space or an apostrophe puts the argument in double quotes, and inside
// them a double quote, backtick, dollar sign or backslash gets a backslash in front. A percent
// sign is doubled because Exec reads a single one as the start of a field code; it needs no quotes
// by itself.
TEST(XdgAutostart, ExecQuotesWhatTheShellRulesReserve) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    const Case cases[] = {
        {"/usr/bin/orvane", "/usr/bin/orvane"},
        {"/opt/orvane dir/orvane", "\"/opt/orvane dir/orvane\""},
        {"/opt/a\"b/orvane", "\"/opt/a\\\"b/orvane\""},
        {"/opt/$HOME`x`/o", "\"/opt/\\$HOME\\`x\\`/o\""},
        {"/opt/a\\b/o", "\"/opt/a\\\\b/o\""},
        {"/opt/100%/o", "/opt/100%%/o"},
        {"/opt/it's/o", "\"/opt/it's/o\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgAutostart::quoteExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.quoted))
            << c.argument;
    }
    // In the file, the key-file escapes come on top: a backslash inside quotes is written four
    // times, a blank folder name stays readable in Path.
    const QString entry =
        XdgAutostart::desktopEntry(QStringLiteral("Orvane"), QStringLiteral("/opt/a\\b c/orvane"), {});
    // Quoting turns the one backslash of the path into two, and the key-file escape doubles each
    // of those, which makes four in the file. The literal here has eight because C++ escapes them
    // once more.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/a\\\\\\\\b c/orvane\"\n"))) << entry.toStdString();
    // Path is not quoted, so only the key-file escape applies and one backslash becomes two.
    EXPECT_TRUE(entry.contains(QStringLiteral("Path=/opt/a\\\\b c\n"))) << entry.toStdString();
}

// The file is named after the program name passed in, not after the path, so a program that has
// moved overwrites its own entry instead of leaving a second one that starts the old place.
TEST(XdgAutostart, RegisteringTwiceReplacesTheSameFile) {
    QTemporaryDir dir;
    XdgAutostart a(dir.path());
    ASSERT_TRUE(a.registerProgram(QStringLiteral("/old place/orvane"), QStringLiteral("Orvane"), {}).ok);
    const AutostartResult r = a.registerProgram(QStringLiteral("/new/orvane"), QStringLiteral("Orvane"), {});
    ASSERT_TRUE(r.ok);
    // Listing the folder also catches a second entry or a visible temporary file left over from
    // the replacement.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("autostart"))).entryList(QDir::Files), QStringList("Orvane.desktop"));
    EXPECT_TRUE(readAll(r.file).contains(QStringLiteral("Exec=/new/orvane\n")));
    EXPECT_FALSE(readAll(r.file).contains(QStringLiteral("old place")));
}

TEST(XdgAutostart, AFailedWriteSaysWhichFileAndWhy) {
    QTemporaryDir dir;
    // A folder in the entry's place cannot be replaced (also not by the superuser).
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("autostart/Orvane.desktop"))));
    XdgAutostart a(dir.path());
    const AutostartResult r = a.registerProgram(QStringLiteral("/opt/orvane"), QStringLiteral("Orvane"), {});
    EXPECT_FALSE(r.ok);
    // The result names the target even when the write failed, so that a message can say which file
    // is meant.
    EXPECT_EQ(r.file, dir.filePath(QStringLiteral("autostart/Orvane.desktop")));
    EXPECT_FALSE(r.error.isEmpty());

    // A file where the autostart folder belongs.
    QTemporaryDir other;
    // A regular file with the folder's name makes the path autostart/Orvane.desktop impossible, so
    // the failure does not depend on the rights of the user running the test.
    QFile blocker(other.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const AutostartResult r2 =
        XdgAutostart(other.path()).registerProgram(QStringLiteral("/o"), QStringLiteral("Orvane"), {});
    EXPECT_FALSE(r2.ok);
    EXPECT_FALSE(r2.error.isEmpty());
}

// The writing step is passed in as a callback, so the test sees whether it ran without touching a
// real login folder. The user name is joined directly to the end of the refusal text.
TEST(RegisterAtLogin, AdministratorIsRefusedAndNothingIsWritten) {
    bool written = false;
    const EdgeMenu::Notice n = EdgeMenu::RegisterAtLogin(true, QStringLiteral("root"), [&] {
        written = true;
        return AutostartResult{true, {}, {}};
    });
    EXPECT_FALSE(written);
    EXPECT_TRUE(n.error);
    EXPECT_EQ(n.title, "エラー");
    EXPECT_EQ(n.text, "管理者として実行されているため、ログインユーザのスタートアップへの登録ができませんroot");
}

// The callback's result decides the notice: ok gives the success text, a failure gives the error
// title with both the file and the reason, and the success words must not appear in it.
TEST(RegisterAtLogin, SuccessIsAnnouncedOnlyAfterTheEntryWasWritten) {
    const EdgeMenu::Notice ok = EdgeMenu::RegisterAtLogin(false, QStringLiteral("taro"), [] {
        return AutostartResult{true, "/x", {}};
    });
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.title, "スタートアップに登録");
    EXPECT_EQ(ok.text, "登録しました");

    const EdgeMenu::Notice failed = EdgeMenu::RegisterAtLogin(false, QStringLiteral("taro"), [] {
        return AutostartResult{false, "/home/taro/.config/autostart/Orvane.desktop", "Permission denied"};
    });
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(failed.title, "エラー");
    EXPECT_TRUE(failed.text.contains("/home/taro/.config/autostart/Orvane.desktop"));
    EXPECT_TRUE(failed.text.contains("Permission denied"));
    EXPECT_FALSE(failed.text.contains("登録しました"));
}

// A leading dollar sign marks hexadecimal, so $10 is 16. 99999999999 does not fit in 32 bits and
// gets the same error as 1.5, while -3 is a readable integer and has an error of its own.
TEST(SpeedInput, CountsFromZeroUpToTheLargest32BitInteger) {
    EXPECT_EQ(EdgeMenu::ParseSpeedInput("0").value, 0);
    EXPECT_EQ(EdgeMenu::ParseSpeedInput("$10").value, 16);
    EXPECT_EQ(EdgeMenu::ParseSpeedInput("2147483647").value, 2147483647);
    EXPECT_EQ(EdgeMenu::ParseSpeedInput("-3").error, EdgeMenu::kBelowZero);
    EXPECT_EQ(EdgeMenu::ParseSpeedInput("99999999999").error, EdgeMenu::kNotAnInteger);
    EXPECT_EQ(EdgeMenu::ParseSpeedInput("1.5").error, EdgeMenu::kNotAnInteger);
}

} // namespace
