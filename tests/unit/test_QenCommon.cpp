/*
 * Runs the shared helper object through tables of inputs and expected results, covering colours,
 * text, numbers, dates, system names and folders. Nearly every check goes through one accessor, so
 * the tests work on a single instance and see the same state as other callers. Where the window or
 * system service matters, a test installs a local fake in a process-wide slot, and must clear that
 * slot before the fake goes out of scope. The folder tests work on real files inside a temporary
 * directory that is new for each test.
 */
#include "widgets/QenCommon.h"

#include "platform/os/SystemService.h"
#include "widgets/WriteLog.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FakeWindowService.h"
#include "PlatformTestPrint.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The const reference limits the tests to const methods, so a helper that loses its const no
// longer compiles here.
const TQenCommon& qc() {
    return QenCommon();
}

// Yields the permission bits only, as the mask 07777 drops the file type. stat follows links, so a
// link reports its target's mode. A path that cannot be read gives 0, which makes a comparison
// with 0700 fail instead of stopping the test.
unsigned modeOf(const QString& p) {
    struct stat st {};
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

const QString kIdeo = QString(QChar(0x3000));

// GetNotColor acts as an exclusive or with the mask: in the last row 0x56 ^ 0xFF = 0xA9, while
// 0x12 and 0x34 lie outside the mask and stay.
TEST(QenCommonColour, NotAndBlend) {
    struct {
        TColor in, mask, out;
    } nots[] = {
        {0x00000000, 0xFFFFFF, 0x00FFFFFF},
        {0x00123456, 0xFFFFFF, 0x00EDCBA9},
        {0xFF000008, 0xFFFFFF, 0xFFFFFFF7}, // the top byte passes through
        {0x00123456, 0x0000FF, 0x001234A9}, // only the mask's bits flip
    };
    for (const auto& r : nots) {
        EXPECT_EQ(qc().GetNotColor(r.in, r.mask), r.out) << std::hex << r.in;
    }
    // With no mask given, all three colour bytes flip, as in the second row of the table.
    EXPECT_EQ(qc().GetNotColor(0x00123456), 0x00EDCBA9u);

    // Each colour byte becomes a + round((b - a) * p), with halves going to the even number. The
    // difference is rounded, not the sum: from 0xFF to 0 at 0.5 the step is -127.5, rounded to
    // -128, and 255 - 128 = 127 = 0x7F. Rounding the sum 127.5 instead would give 0x80.
    struct {
        TColor a, b;
        double p;
        TColor out;
    } blends[] = {
        {0x00000000, 0x00FFFFFF, 0.5, 0x02808080},                                            // 127.5 goes to 128
        {0x000000FF, 0x00FF0000, 0.5, 0x0280007F},                                            // -127.5 goes to -128
        {0xFF000005, 0x1F00000F, 0.0, 0x02000005},                                            // top byte always 0x02
        {0x00102030, 0x00405060, 1.0, 0x02405060}, {0x00000000, 0x00000003, 0.5, 0x02000002}, // 1.5 goes to 2
        {0x00000000, 0x00000005, 0.5, 0x02000002},                                            // 2.5 goes to 2
    };
    for (const auto& r : blends) {
        EXPECT_EQ(qc().GetBlendColor(r.a, r.b, r.p), r.out) << std::hex << r.a << " " << r.b;
    }
}

// Trimming repeats over any mix of blanks and CR LF pairs, and stops at the first other character.
// For " \r" the right trim stops at once at the lone CR, so the blank before it survives, while
// the left trim removes that blank.
TEST(QenCommonText, TrimJKnowsIdeographicSpaceAndCrLfPairs) {
    struct {
        QString in, both, left, right;
    } rows[] = {
        {kIdeo + " abc" + kIdeo, "abc", "abc" + kIdeo, kIdeo + " abc"},
        {"text\r\n\r\n", "text", "text\r\n\r\n", "text"},
        {"\r\n \r\nx", "x", "x", "\r\n \r\nx"},
        {"\tx\t", "\tx\t", "\tx\t", "\tx\t"}, // tabs stay
        {"\rx\n", "\rx\n", "\rx\n", "\rx\n"}, // lone CR and LF stay
        {" \r", "\r", "\r", " \r"},
        {kIdeo + " ", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(qc().TrimJ(r.in), r.both) << qPrintable(r.in);
        EXPECT_EQ(qc().TrimJ_L(r.in), r.left) << qPrintable(r.in);
        EXPECT_EQ(qc().TrimJ_R(r.in), r.right) << qPrintable(r.in);
    }
    // The narrow forms work on bytes: the ideographic space (3 bytes in UTF-8) is never trimmed.
    const std::string ideo = kIdeo.toStdString();
    // On the left only the plain blank goes, because the ideographic space stops the trim. On the
    // right the CR LF pair goes first, which exposes the blank before it.
    EXPECT_EQ(qc().TrimJ(std::string(" ") + ideo + "a \r\n"), ideo + "a");
    // The blank after "a" stays because the untrimmed ideographic space stands behind it.
    EXPECT_EQ(qc().TrimJ_R(std::string("a ") + ideo), std::string("a ") + ideo);
}

// Each comma item becomes one line, with CR LF between items and none after the last. Quotes
// appear around an item that holds a blank, so that it is read back as one item.
TEST(QenCommonText, CommaTextAndLines) {
    EXPECT_EQ(qc().CommaText2Text(""), "");
    EXPECT_EQ(qc().CommaText2Text("a,\"b c\",d"), "a\r\nb c\r\nd");
    // One quoted empty item gives the same result as no items at all, so the text form cannot tell
    // the two apart.
    EXPECT_EQ(qc().CommaText2Text("\"\""), "");
    // The comma opens a second, empty item, which shows only as the line break after "a".
    EXPECT_EQ(qc().CommaText2Text("a,"), "a\r\n");
    EXPECT_EQ(qc().Text2CommaText("a\r\nb c\r\nd"), "a,\"b c\",d");
    // A bare LF also ends a line, and a line break at the very end adds no empty item.
    EXPECT_EQ(qc().Text2CommaText("a\nb\r\n"), "a,b");
    EXPECT_EQ(qc().Text2CommaText(""), "");
    // The round trip covers a blank, inner quotes and a line that is only a comma. The text ends
    // without a line break, since a final one is dropped on the way to comma text and would not
    // come back.
    const QString memo = QString::fromUtf8("会議 10:00\r\n\"資料\"持参\r\n,");
    EXPECT_EQ(qc().CommaText2Text(qc().Text2CommaText(memo)), memo);
}

TEST(QenCommonText, StartsEndsAndSmallHelpers) {
    EXPECT_TRUE(qc().StartsWith("abc", ""));
    EXPECT_TRUE(qc().StartsWith("", ""));
    EXPECT_TRUE(qc().StartsWith("/usr/bin/orvane", "/usr/"));
    EXPECT_FALSE(qc().StartsWith("abc", "ABC"));
    EXPECT_FALSE(qc().StartsWith("ab", "abc"));
    EXPECT_TRUE(qc().EndsWith("abc", "bc"));
    EXPECT_FALSE(qc().EndsWith("abc", "BC"));
    EXPECT_TRUE(qc().StartsWith(std::string("日本語"), std::string("日本")));

    EXPECT_EQ(qc().MAX(5, 1), 5);
    EXPECT_EQ(qc().MAX(0, 1), 1);
    // Mixed argument types keep the fraction; a result of type int would give 2 here.
    EXPECT_EQ(qc().MAX(2, 2.5), 2.5);
    EXPECT_EQ(qc().MIN(5, 1), 1);
    // Halves go away from zero here, unlike in GetBlendColor, where 2.5 becomes 2.
    EXPECT_EQ(qc().Round(2.5), 3);
    EXPECT_EQ(qc().Round(-2.5), -3);
    EXPECT_EQ(qc().Round(2.4999), 2);
    // True is -1, not 1, so a caller must test for non-zero rather than compare with 1.
    EXPECT_EQ(qc().BoolToINT(true), -1);
    EXPECT_EQ(qc().BoolToINT(false), 0);
    EXPECT_TRUE(qc().IntToBOOL(-7));
    EXPECT_FALSE(qc().IntToBOOL(0));
    EXPECT_EQ(qc().Right("abcdef", 2), "ef");
    EXPECT_EQ(qc().Right("ab", 5), "ab");
    // The count is limited to the range from 0 to the text's length, so neither a negative nor an
    // oversized count is an error.
    EXPECT_EQ(qc().Right("ab", -1), "");
    // Inner single quotes are doubled before the outer pair is added.
    EXPECT_EQ(qc().BOXSTR("it's"), "'it''s'");
    EXPECT_EQ(qc().BOXSTR(42), "'42'");
    // Upper-casing can lengthen the text: four characters become five, as the sharp s turns into
    // SS.
    EXPECT_EQ(qc().UCASE("abcß"), "ABCSS");
    // Dates count in days and the result in seconds: 0.5 * 86400 = 43200.
    EXPECT_DOUBLE_EQ(qc().GetBetweenTime(EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 1) + 0.5), 43200.0);
}

// Blanks around a token are dropped, but those after the delimiter stay in the rest. Each
// character of the delimiter text splits by itself, so "; " cuts "a b;c" at the blank. A doubled
// quote inside quotes stands for one, and a quoted text that is itself quoted loses both layers.
TEST(QenCommonText, GetTokenSplitsOutsideQuotes) {
    struct {
        QString in, delims, token, rest;
    } rows[] = {
        {"  abc , def", ",", "abc", " def"},
        {"'a,b',c", ",", "a,b", "c"},
        {"\"say \"\"hi\"\"\";x", ";", "say \"hi\"", "x"},
        {"\"'nested'\"", ",", "nested", ""},
        {"last", ",", "last", ""},
        {"a b;c", "; ", "a", "b;c"},
        {"   ", ",", "", ""},
        {"", ",", "", ""},
    };
    for (const auto& r : rows) {
        // GetToken cuts the token and its delimiter off its argument, so it needs a copy that can
        // change.
        QString s = r.in;
        EXPECT_EQ(qc().GetToken(s, r.delims), r.token) << qPrintable(r.in);
        EXPECT_EQ(s, r.rest) << qPrintable(r.in);
    }
    std::string narrow = "x,y";
    EXPECT_EQ(qc().GetToken(narrow, std::string(",")), "x");
    EXPECT_EQ(narrow, "y");
}

// The base is the path of a file: its last part is dropped and the rest becomes the folder, so
// "./memo" lands in /opt/orvane. Only a path starting with "./" or a lone "." is resolved, and the
// lone dot is appended as it stands.
TEST(QenCommonText, ChgPathResolvesDotPathsAgainstBaseFolder) {
    EXPECT_EQ(qc().CHGPATH("./memo", "/opt/orvane/orvane"), "/opt/orvane/memo");
    EXPECT_EQ(qc().CHGPATH("./a/./b", "/opt/orvane/orvane"), "/opt/orvane/a/b");
    EXPECT_EQ(qc().CHGPATH(".", "/opt/orvane/orvane"), "/opt/orvane/.");
    EXPECT_EQ(qc().CHGPATH("/etc/x", "/opt/orvane/orvane"), "/etc/x");
    EXPECT_EQ(qc().CHGPATH("memo", "/opt/orvane/orvane"), "memo");
    EXPECT_EQ(qc().CHGPATH(std::string("./m"), std::string("/b/p")), "/b/m");
    // With no base given a default applies, and this check holds only while that default's folder
    // is named bin.
    EXPECT_TRUE(qc().CHGPATH("./x").endsWith("/bin/x")) << qPrintable(qc().CHGPATH("./x"));
}

// The result behaves like the last n characters of 15 blanks plus the formatted number, n being
// the length of the whole pattern with its separators and quotes. "0;-0;'zero'" has 11 characters,
// so "zero" gets 7 blanks. The 19 places of the last row yield only 15 + 1 = 16 characters. Text
// that is not a number counts as 0.
TEST(QenCommonNumbers, FormatRightAlignsFloatPatterns) {
    struct {
        QString format;
        QVariant num;
        QString out;
    } rows[] = {
        {"#,##0", 1234567, "4,567"}, // longer than the pattern: its last characters
        {"#,##0.00", 1234.5, "1,234.50"},
        {"0000", 42, "0042"},
        {"#####0", 42, "    42"},
        {"0.00", 2.675, "2.68"}, // rounds the decimal the user sees, half away from zero
        {"0", 2.5, "3"},
        {"0.0", -0.04, "0.0"}, // rounds to zero: no minus sign
        {"0;(0)", -5, "  (5)"},
        {"0;-0;'zero'", 0, "       zero"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"00-00", 123456, "34-56"},
        {"#.##", "12.3456", "2.35"},
        {"0.00", "not a number", "0.00"},
        {"###################", 1, "               1"}, // at most 15 blanks
    };
    for (const auto& r : rows) {
        EXPECT_EQ(qc().Format(r.format, r.num), r.out) << qPrintable(r.format) << " " << qPrintable(r.num.toString());
    }
    // FormatFloat itself, without the alignment.
    EXPECT_EQ(FormatFloat("#,##0", 1234567), "1,234,567");
    // Surplus leading digits go in front of the first placeholder: 56 fills the last two places
    // and 1234 stays before the dash.
    EXPECT_EQ(FormatFloat("00-00", 123456), "1234-56");
    EXPECT_EQ(FormatFloat("0.0", -0.04), "0.0");
    EXPECT_EQ(FormatFloat("\"¥\"#,##0", 1500), "¥1,500");
    // Rounding 9.999 to two places gives 10.00, so the mantissa falls back to 1.00 and the
    // exponent rises by one.
    EXPECT_EQ(FormatFloat("0.00E+00", 9.999), "1.00E+01");
    EXPECT_EQ(FormatFloat("0.0E-0", 0.00012), "1.2E-4");
    EXPECT_EQ(FormatFloat("#", 0), "");
    EXPECT_EQ(FormatFloat("0.##", 1), "1");
}

// Finds the first date on or after the base that has the wanted day. The month is chosen first and
// the day shortened afterwards: from 31 January, day 30 is past, so February is taken and 30
// becomes 28.
TEST(QenCommonNumbers, Date2BaseDate) {
    struct {
        QDate base;
        int day;
        QDate out;
    } rows[] = {
        {{2026, 1, 10}, 15, {2026, 1, 15}}, // still ahead this month
        {{2026, 1, 10}, 10, {2026, 1, 10}}, // the base day itself
        {{2026, 1, 10}, 5, {2026, 2, 5}},   // already past: next month
        {{2026, 1, 31}, 30, {2026, 2, 28}}, // February lacks the 30th: first of 29, 28
        {{2028, 1, 31}, 30, {2028, 2, 29}}, // leap year
        {{2026, 4, 10}, 0, {2026, 4, 30}},  // 0 means 31, April has 30
        {{2026, 12, 20}, 1, {2027, 1, 1}},  // into the next year
    };
    for (const auto& r : rows) {
        // Adding 0.75 sets the base to 18:00. The time must not count, or the row where base and
        // day are both the 10th would slip to February.
        EXPECT_EQ(toQDate(qc().Date2BaseDate(toDateTime(r.base) + 0.75, r.day)), r.out)
            << qPrintable(r.base.toString(Qt::ISODate)) << " day " << r.day;
    }
    // A day above 31 also ends at the last day of the month.
    EXPECT_EQ(toQDate(qc().Date2BaseDate(EncodeDate(2026, 2, 1), 40)), QDate(2026, 2, 28));
}

// Dates, date-times, day numbers and date text are all accepted. Text that is no date, an empty
// variant or an overlong pattern gives empty text instead of an exception.
TEST(QenCommonNumbers, FormatDateTimeTakesVariantsAndFailsQuietly) {
    EXPECT_EQ(qc().FormatDateTime("yyyy/mm/dd(ddd)", QDate(2026, 12, 14)), QString::fromUtf8("2026/12/14(月)"));
    EXPECT_EQ(qc().FormatDateTime("hh:nn", QDateTime(QDate(2026, 1, 1), QTime(9, 5))), "09:05");
    EXPECT_EQ(qc().FormatDateTime("yyyy", EncodeDate(2019, 5, 1)), "2019");
    // 1 May 2019 is the first day of the Reiwa era, so this checks the era's lower edge as well as
    // reading a date from text.
    EXPECT_EQ(qc().FormatDateTime("ggee", "2019/05/01"), QString::fromUtf8("令和01"));
    EXPECT_EQ(qc().FormatDateTime("yyyy", "tomorrow"), "");
    EXPECT_EQ(qc().FormatDateTime("yyyy", QVariant()), "");
    EXPECT_EQ(qc().FormatDateTime(QString(1100, u'x'), QDate(2026, 1, 1)), "");
}

// Uses the real system service, so expected values come from the running system, and the
// administrator check holds for root and for ordinary users.
TEST(QenCommonSystem, UserAndRightsOfTheEffectiveUser) {
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(qc().GetUserName(), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_EQ(qc().RunIsAdmin(), ::geteuid() == 0);
    EXPECT_FALSE(qc().GetComputerName().isEmpty());
    EXPECT_EQ(qc().GetOSVersion(), Other);
    EXPECT_FALSE(qc().GetOSVersionStr().isEmpty());
    EXPECT_EQ(qc().LongToShortFileName("/a b/c d.txt"), "/a b/c d.txt");
    EXPECT_EQ(qc().ShortToLongFileName("/a b/c"), "/a b/c");
    // Must stay directly before the check, as other library calls may overwrite errno.
    errno = ENOENT;
    EXPECT_TRUE(qc().GetLastErrorStr().endsWith("(ErrorCode=" + QString::number(ENOENT) + ")"))
        << qPrintable(qc().GetLastErrorStr());
    // The shared instance's log sits beside the program file, with milliseconds.
    EXPECT_EQ(&QenCommon(), &qc());
    EXPECT_EQ(qc().LG->FileName(), systemService().executablePath() + ".log");
    EXPECT_TRUE(qc().LG->OutputMiliSec_Flg());
    EXPECT_TRUE(qc().LG->MakeHIBETU_Flg());
}

// All three numbers decide: 4.0 is Win95 under id 1 but WinNT4 under id 2. The minor number must
// match exactly, so 4.50 is not taken for its neighbour 4.10, and versions after 6.0 give Other.
TEST(QenCommonSystem, WindowsVersionTable) {
    struct {
        int id, major, minor;
        TOSVersion v;
    } rows[] = {{1, 4, 0, Win95},  {1, 4, 10, Win98}, {1, 4, 90, WinMe}, {1, 4, 50, Other},  {2, 3, 51, WinNT3},
                {2, 4, 0, WinNT4}, {2, 5, 0, Win2k},  {2, 5, 1, WinXP},  {2, 5, 2, Win2003}, {2, 6, 0, WinVista},
                {2, 6, 1, Other},  {2, 10, 0, Other}, {-1, 6, 1, Other}};
    for (const auto& r : rows) {
        EXPECT_EQ(osVersionFromNumbers(r.id, r.major, r.minor), r.v) << r.id << " " << r.major << "." << r.minor;
    }
}

// The clipboard needs a QGuiApplication, which must exist before this test runs. Presetting
// "before" shows that empty text leaves the old content alone rather than clearing it.
TEST(QenCommonSystem, CopyToClipboardPlacesNonEmptyText) {
    QGuiApplication::clipboard()->setText("before");
    qc().CopyToClipboard("");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    qc().CopyToClipboard(QString::fromUtf8("令和"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("令和"));
}

TEST(QenCommonSystem, ForceForegroundWindowAsksTheWindowService) {
    FakeWindowService fake;
    setWindowServiceForTesting(&fake);
    fake.active = 7;
    EXPECT_TRUE(qc().ForceForegroundWindow(7));
    EXPECT_TRUE(fake.activated.isEmpty()); // already in front: nothing to do
    EXPECT_TRUE(qc().ForceForegroundWindow(9));
    EXPECT_EQ(fake.activated, (QList<WindowId>{9}));
    EXPECT_FALSE(qc().ForceForegroundWindow(0));

    // A window manager that accepts the request but never activates the window.
    struct Ignoring : FakeWindowService {
        bool activateWindow(WindowId) override { return true; }
    } ignoring;
    // Another window must be in front, or the call would succeed without asking for activation.
    // The result then follows the window that is really active afterwards, not the true returned
    // by activateWindow.
    ignoring.active = 7;
    setWindowServiceForTesting(&ignoring);
    EXPECT_FALSE(qc().ForceForegroundWindow(9));
    // Both fakes are locals, so the slot must be cleared before they are destroyed. The checks
    // above use EXPECT, which carries on after a failure and so still reaches this line; a failing
    // ASSERT would return past it.
    setWindowServiceForTesting(nullptr);
}

TEST(QenCommonSystem, WindowsNamesThroughTheSystemService) {
    struct FakeSystem : SystemService {
        SystemVersion v;
        bool isAdministrator() override { return true; }
        QString userName() override { return "taro"; }
        QString computerName() override { return "pc"; }
        SystemVersion version() override { return v; }
        int lastErrorCode() override { return 5; }
        QString errorText(int) override { return QString::fromUtf8("アクセスが拒否されました。"); }
        QString shortPathName(const QString&) override { return "C:\\PROGRA~1"; }
        QString longPathName(const QString& p) override { return p; }
        QString executablePath() override { return "C:\\x\\prog.exe"; }
    } fake;
    fake.v = {2, 5, 1, "ignored"};
    setSystemServiceForTesting(&fake);
    // 5.1 under id 2 is in the table, so the table's name wins over the service's own text
    // "ignored". For 10.0, which the table lacks, that text is returned instead.
    EXPECT_EQ(qc().GetOSVersion(), WinXP);
    EXPECT_EQ(qc().GetOSVersionStr(), "Windows XP");
    // Changing the fake between calls works because the version is asked for again each time, not
    // remembered.
    fake.v = {2, 10, 0, "Windows 10"};
    EXPECT_EQ(qc().GetOSVersionStr(), "Windows 10");
    EXPECT_TRUE(qc().RunIsAdmin());
    EXPECT_EQ(qc().GetUserName(), "taro");
    EXPECT_EQ(qc().GetLastErrorStr(), QString::fromUtf8("アクセスが拒否されました。(ErrorCode=5)"));
    EXPECT_EQ(qc().LongToShortFileName(std::string("C:\\Program Files")), "C:\\PROGRA~1");
    setSystemServiceForTesting(nullptr);
}

class QenCommonFolders : public ::testing::Test {
protected:
    // Removes itself and its contents when the fixture is destroyed, after each test.
    QTemporaryDir tmp;
    QString path(const QString& rel) const { return tmp.path() + "/" + rel; }
    // Creates missing parent folders and replaces an existing file. The ASSERT leaves only this
    // helper, so the calling test continues after a failed open.
    void write(const QString& rel, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The marker keeps a missing file apart from an empty one, which gives an empty array.
    QByteArray read(const QString& rel) const {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(QenCommonFolders, MkDirCreatesMissingParentsPrivately) {
    QDir().mkdir(path("a"));
    qc().MkDir("  " + path("a/b/c") + "  ");
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    // The folder created on the way is private too, not just the last one.
    EXPECT_EQ(modeOf(path("a/b")), 0700u);
    EXPECT_EQ(modeOf(path("a/b/c")), 0700u);
    qc().MkDir(path("x//y/"));
    EXPECT_TRUE(QFileInfo(path("x/y")).isDir());
    // Blank text does nothing; a path blocked by a file fails silently.
    const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    qc().MkDir("   ");
    qc().MkDir("");
    write("file", "x");
    qc().MkDir(path("file/sub"));
    EXPECT_FALSE(QFileInfo(path("file/sub")).exists());
    // Sorting by name makes the lists comparable. Against the earlier list only "file" is new, so
    // the blank calls created nothing.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"a", "file", "x"}));
    EXPECT_EQ(before, (QStringList{"a", "x"}));
}

TEST_F(QenCommonFolders, CopyDirKeepsExistingFilesAndReportsMissingSource) {
    write("from/20260101.ini", "new-day");
    write("from/sub/01231.ini", "yearly");
    write("to/20260101.ini", "kept");
    QDir().mkpath(path("outside"));
    write("outside/secret", "s");
    // The link points out of the source tree; following it would copy "secret" into the
    // destination.
    ASSERT_TRUE(QFile::link(path("outside"), path("from/loop")));
    qc().CopyDir(path("from"), path("to"));
    qc().CopyDir(path("from"), path("fresh/memo"));
    EXPECT_EQ(modeOf(path("fresh")), 0700u);
    EXPECT_EQ(modeOf(path("fresh/memo/sub")), 0700u);
    EXPECT_EQ(read("fresh/memo/sub/01231.ini"), "yearly");
    EXPECT_EQ(read("to/20260101.ini"), "kept");
    EXPECT_EQ(read("to/sub/01231.ini"), "yearly");
    EXPECT_FALSE(QFileInfo::exists(path("to/loop/secret")));
    // The source is checked before the destination is created, so a wrong path leaves no empty
    // folder behind.
    EXPECT_THROW(qc().CopyDir(path("nothing"), path("to2")), EQenFileError);
    EXPECT_FALSE(QFileInfo::exists(path("to2")));
}

TEST_F(QenCommonFolders, CopyDirReportsFailureAfterCopyingTheRest) {
    write("from/a.ini", "a");
    write("from/z.ini", "z");
    write("to/a.ini", "kept");
    // A folder at the place of a file: that one cannot be copied, the others still are.
    write("from/m/x.ini", "x");
    write("to/m", "a file where a folder should go");
    try {
        // The error is held back until the rest is done: from/m cannot become a folder because
        // to/m is a file, yet z.ini still arrives.
        qc().CopyDir(path("from"), path("to"));
        FAIL() << "no error raised";
    } catch (const EQenFileError& e) {
        EXPECT_TRUE(e.message().contains("m")) << e.what();
    }
    EXPECT_EQ(read("to/z.ini"), "z");
    EXPECT_EQ(read("to/a.ini"), "kept");
}

TEST_F(QenCommonFolders, MoveDirMovesOrFailsWithoutLoss) {
    write("from/a.ini", "a");
    write("from/s/b.ini", "b");
    qc().MoveDir(path("from"), path("to"));
    EXPECT_EQ(read("to/s/b.ini"), "b");
    EXPECT_FALSE(QFileInfo::exists(path("from")));
    write("again/c.ini", "c");
    // An existing destination is refused, not merged into, and the source stays whole.
    EXPECT_THROW(qc().MoveDir(path("again"), path("to")), EQenFileError); // destination exists
    EXPECT_EQ(read("again/c.ini"), "c");
    EXPECT_THROW(qc().MoveDir(path("none"), path("n2")), EQenFileError);
}

TEST_F(QenCommonFolders, DeleteAllFileAndRmDir) {
    write("d/a.ini", "1");
    write("d/keep.txt", "2");
    write("d/s/b.ini", "3");
    write("d/s/t/c.ini", "4");
    write("d/u/keep.txt", "5");
    write("elsewhere/x.ini", "6");
    QFile::setPermissions(path("d/s/b.ini"), QFile::ReadOwner); // read-only is deleted too
    // x.ini in the target matches the pattern below, so following the link would delete it.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("d/link")));
    // The last path part is a pattern applied at every depth. Folder s goes once t and its own
    // files are gone, while u stays because keep.txt does not match.
    qc().DeleteAllFile(path("d/*.ini"));
    EXPECT_FALSE(QFileInfo::exists(path("d/a.ini")));
    EXPECT_FALSE(QFileInfo::exists(path("d/s/b.ini")));
    EXPECT_FALSE(QFileInfo::exists(path("d/s"))); // emptied subfolders go
    EXPECT_TRUE(QFileInfo::exists(path("d/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("d/u/keep.txt")));
    EXPECT_EQ(read("elsewhere/x.ini"), "6"); // links are not followed
    EXPECT_TRUE(QFileInfo::exists(path("d")));
    qc().DeleteAllFile(path("d/*.*"));
    EXPECT_FALSE(QFileInfo::exists(path("d/keep.txt")));
    EXPECT_EQ(read("elsewhere/x.ini"), "6");
    qc().DeleteAllFile(path("missing/*.ini")); // errors ignored
    qc().RmDir(path("d"));
    EXPECT_FALSE(QFileInfo::exists(path("d")));
    qc().RmDir(path("d")); // missing: nothing happens
}

} // namespace
