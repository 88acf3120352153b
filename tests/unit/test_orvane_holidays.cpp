// The command-line tool, run as a separate process.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// What one run left behind. The two streams are kept apart so that a test can tell results from
// error text.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args) {
    QProcess p;
    // The arguments go to the process as a list and not through a shell, so an empty string
    // arrives as a real argument.
    p.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-holidays"), args);
    // A non-fatal check, since gtest allows ASSERT only in functions that return void.
    EXPECT_TRUE(p.waitForFinished(30000));
    // A crash is turned into -1, so it cannot be mistaken for the exit codes 0 and 1 that the
    // tests expect.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(OrvaneHolidays, PrintsAYearInDateOrder) {
    // The 2020 holidays, with the Olympic moves and two substitute days.
    const QString expected = QStringLiteral("2020-01-01\t元日\n"
                                            "2020-01-13\t成人の日\n"
                                            "2020-02-11\t建国記念の日\n"
                                            "2020-02-23\t天皇誕生日\n"
                                            "2020-02-24\t振替休日\n"
                                            "2020-03-20\t春分の日\n"
                                            "2020-04-29\t昭和の日\n"
                                            "2020-05-03\t憲法記念日\n"
                                            "2020-05-04\tみどりの日\n"
                                            "2020-05-05\tこどもの日\n"
                                            "2020-05-06\t振替休日\n"
                                            "2020-07-23\t海の日\n"
                                            "2020-07-24\tスポーツの日\n"
                                            "2020-08-10\t山の日\n"
                                            "2020-09-21\t敬老の日\n"
                                            "2020-09-22\t秋分の日\n"
                                            "2020-11-03\t文化の日\n"
                                            "2020-11-23\t勤労感謝の日\n");
    // Both years are included, so the same year twice gives exactly that year.
    const ToolRun r = runTool({"2020", "2020"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(OrvaneHolidays, RangeSpansYearsAndStartsWithTheLaw) {
    const ToolRun r = runTool({"1947", "1949"});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stops the test here, because first() and last() must not be called on an empty list.
    ASSERT_FALSE(lines.isEmpty());
    // 1947 is in the range but has no lines: a year without holidays is not an error.
    EXPECT_EQ(lines.first(), QStringLiteral("1948-09-23\t秋分の日"));
    EXPECT_EQ(lines.last(), QStringLiteral("1949-11-23\t勤労感謝の日"));
    QStringList sorted = lines;
    // The dates have fixed width with the year first, so sorting the lines as text also sorts them
    // by date.
    sorted.sort();
    EXPECT_EQ(lines, sorted);
}

TEST(OrvaneHolidays, BadArgumentsGiveUsageAndExitCode1) {
    // Covers a wrong number of arguments, text that is not wholly a number, years in reverse
    // order, and years outside the range, with 0 and 10000 just beyond its ends.
    const QList<QStringList> bad = {
        {},          {"2020"},          {"2020", "2021", "2022"}, {"abc", "2020"}, {"2020x", "2021"}, {"2021", "2020"},
        {"0", "10"}, {"2020", "10000"}, {"-5", "2020"},           {"", "2020"},
    };
    for (const QStringList& args : bad) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        // The usage text must go to the error stream alone, so a program reading the output never
        // takes it for holidays.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("usage: orvane-holidays"))) << args.join(' ').toStdString();
    }
}

} // namespace
