/*
 * Checks the memo store end to end: how a date becomes a file name, how one-off and yearly files
 * merge into one day record, and what writing, deleting and refused writes leave on disk. Tests
 * built on the fixture work on a private copy of sample files, so they may overwrite or delete
 * them freely; the others start from an empty temporary folder. Reads go through a store object
 * that remembers its folder listing, so several tests read a day first and then change files, to
 * prove that the remembered state follows. Results are compared both through the store and on the
 * raw bytes, since the text on disk and the comma text in a record quote differently.
 */
#include "platform/Exceptions.h"
#include "storage/IniVx.h"
#include "storage/MemoStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <cmath>
#include <csignal>
#include <limits>

namespace {

// The result counts in days: adding 1 gives the next day, and a fraction such as 0.5 adds a time
// of day.
TDateTime day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// A file that cannot be opened gives an empty array, just like a file without content.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes by the first two bytes: with the mark FF FE the rest is read as 16-bit units, so a file
// of 10 bytes gives (10 - 2) / 2 = 4 units. Other content is taken as UTF-8, which does not suit
// the Japanese keys of a CP932 file; use readBytes for those.
QString fileText(const QString& path) {
    const QByteArray b = readBytes(path);
    if (b.startsWith("\xff\xfe")) {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2), (b.size() - 2) / 2);
    }
    return QString::fromUtf8(b);
}

// Copies tests/fixtures/memo into a fresh temporary "memo" folder.
class MemoFixture : public ::testing::Test {
protected:
    // A failed assertion here makes the test body be skipped, so no test runs on a half-filled
    // folder.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.filePath(QStringLiteral("memo/"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir src(QStringLiteral(ORVANE_FIXTURES "/memo"));
        for (const QString& name : src.entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(src.filePath(name), folder + name)) << name.toStdString();
            // QFile::copy carries the source's permissions along. Owner write access is set here
            // because a read-only memo file makes WriteMemoEntry raise, which would break the
            // write tests on a read-only source tree.
            QFile::setPermissions(folder + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // Hidden entries are included so that a leftover scratch file shows up, and sorting by name
    // makes two listings directly comparable.
    QStringList folderEntries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir tmp;
    // Ends in a slash, so tests append a file name directly.
    QString folder;
};

// A one-off name is the year in four digits plus month and day; a yearly name is a 0 plus month
// and day, which gives five digits against eight. The time of day is dropped (0.9 stays on 15
// March) and short years are padded, 987 becoming 0987. Year 10000 no longer fits the four digits,
// so its name is empty.
TEST(MemoNames, FolderAndFileNames) {
    EXPECT_EQ(MemoFolderOf(QStringLiteral("/home/u/.local/share/Orvane/Orvane.INI")),
              QStringLiteral("/home/u/.local/share/Orvane/memo/"));
    EXPECT_EQ(MemoFileName(TMemoKind::OneOff, day(2026, 3, 15) + 0.9), QStringLiteral("20260315.ini"));
    EXPECT_EQ(MemoFileName(TMemoKind::Yearly, day(2026, 3, 15)), QStringLiteral("00315.ini"));
    EXPECT_EQ(MemoFileName(TMemoKind::OneOff, day(987, 1, 2)), QStringLiteral("09870102.ini"));
    EXPECT_EQ(MemoFileName(TMemoKind::Yearly, day(2024, 2, 29)), QStringLiteral("00229.ini"));
    EXPECT_EQ(MemoSection(TMemoKind::OneOff), QStringLiteral("個別メモ"));
    EXPECT_EQ(MemoSection(TMemoKind::Yearly), QStringLiteral("記念日"));
    // Values that are no date never name a file (paths are built from valid dates only).
    EXPECT_TRUE(MemoFileName(TMemoKind::OneOff, std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(MemoFileName(TMemoKind::Yearly, 1.0e12).isEmpty());
    EXPECT_TRUE(MemoFileName(TMemoKind::OneOff, day(10000, 1, 1)).isEmpty());
}

TEST(MemoStore, NoMemoFilesGivesNoRecord) {
    QTemporaryDir tmp;
    // Covers an existing empty folder and a path whose parent does not exist. Both are passed
    // without a trailing slash.
    for (const QString& folder : {tmp.filePath(QStringLiteral("memo")), tmp.filePath(QStringLiteral("missing/memo"))}) {
        QDir().mkpath(tmp.filePath(QStringLiteral("memo")));
        TMemoStore store(folder);
        for (TDateTime d = day(2026, 1, 1); d <= day(2026, 12, 31); d += 1) {
            ASSERT_FALSE(store.ReadDayMemo(d).has_value());
        }
        EXPECT_TRUE(store.ReadDayMemoLines(day(2026, 3, 15)).isEmpty());
    }
}

TEST_F(MemoFixture, YearlyMemoShowsInEveryYear) {
    TMemoStore store(folder);
    // 00315.ini (UTF-16LE): lines a and b, mark △ in red.
    for (int year : {1999, 2025, 2027, 2100}) {
        const auto rec = store.ReadDayMemo(day(year, 3, 15));
        ASSERT_TRUE(rec.has_value()) << year;
        // The first mark and colour belong to the one-off file, the last two to the yearly one.
        // With no one-off file for these years the first pair stays empty and clNone, while the
        // yearly lines still fill the shared memo text.
        EXPECT_EQ(*rec, (TCALDayInfos{QString(), clNone, QStringLiteral("a,b"), QStringLiteral("△"), clRed}));
    }
    EXPECT_EQ(store.ReadDayMemoLines(day(2027, 3, 15)), (QStringList{"a", "b"}));
    EXPECT_FALSE(store.ReadDayMemo(day(2027, 3, 14)).has_value());
}

// The two readers order the same lines differently: the record puts the one-off line first
// (x,a,b), the line list puts it last (a, b, x). The added 0.5 shows that a time of day does not
// affect the lookup.
TEST_F(MemoFixture, OneOffAndYearlyCombine) {
    TMemoStore store(folder);
    // 20260315.ini (CP932): line x, mark ▽ in blue; plus the yearly a, b.
    const auto rec = store.ReadDayMemo(day(2026, 3, 15) + 0.5);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(*rec, (TCALDayInfos{QStringLiteral("▽"), clBlue, QStringLiteral("x,a,b"), QStringLiteral("△"), clRed}));
    // The pop-up's order: yearly lines first.
    EXPECT_EQ(store.ReadDayMemoLines(day(2026, 3, 15)), (QStringList{"a", "b", "x"}));
}

struct DayCase {
    // Becomes the test's name, so it must be unique and hold just letters, digits and underscores.
    const char* what;
    int m, d;
    // When false, no record may exist and the expected field is not compared.
    bool record;
    TCALDayInfos expected;
    QStringList lines; // ReadDayMemoLines
};

// Joins the folder setup with the parameter, so each case runs on its own fresh copy of the files.
class MemoDays : public MemoFixture, public ::testing::WithParamInterface<DayCase> {};

TEST_P(MemoDays, ReadDayMemo) {
    const DayCase& c = GetParam();
    TMemoStore store(folder);
    const auto rec = store.ReadDayMemo(day(2026, c.m, c.d));
    // Must be fatal: a mismatch ends the test before the record's fields are compared.
    ASSERT_EQ(rec.has_value(), c.record);
    if (rec) {
        EXPECT_EQ(rec->Mark, c.expected.Mark);
        EXPECT_EQ(rec->MarkColor, c.expected.MarkColor);
        EXPECT_EQ(rec->Memo, c.expected.Memo);
        EXPECT_EQ(rec->Mark2, c.expected.Mark2);
        EXPECT_EQ(rec->MarkColor2, c.expected.MarkColor2);
    }
    // Compared even without a record, because the two can differ: the yearly file with one empty
    // line gives no record but still a list with one empty string.
    EXPECT_EQ(store.ReadDayMemoLines(day(2026, c.m, c.d)), c.lines);
}

// The mark a day record shows when the one-off file supplies none. ReadMemoEntry instead falls
// back to the mark its caller passes.
const QString kNoMark = QStringLiteral("？");

// In the comma text an item with a blank, comma or quote is wrapped in quotes and its inner quotes
// are doubled, so say "hi" becomes "say ""hi""". The stored count is not taken on trust: a million
// yields just the two items present, a negative or non-numeric count yields none, and a missing
// item is skipped, leaving first and third side by side. A colour that is absent or unreadable
// becomes clNone.
INSTANTIATE_TEST_SUITE_P(
    Files, MemoDays,
    ::testing::Values(
        // lines with a space, a comma, quotes and a leading blank are quoted in the comma text
        DayCase{"quoted_items",
                3,
                16,
                true,
                {QStringLiteral("◇"),
                 clGreen,
                 QStringLiteral("a,\"b c\",\"x,y\",\"say \"\"hi\"\"\",\" lead\""),
                 {},
                 clNone},
                {"a", "b c", "x,y", "say \"hi\"", " lead"}},
        // a one-off file with an empty list: a record without memo (the frame attaches nothing)
        DayCase{"empty_one_off", 3, 17, true, {QStringLiteral("□"), clRed, QString(), {}, clNone}, {}},
        DayCase{"no_colour_key",
                3,
                18,
                true,
                {QStringLiteral("□"), clNone, QStringLiteral("\"no colour\""), {}, clNone},
                {"no colour"}},
        DayCase{"no_mark_key", 3, 19, true, {kNoMark, clRed, QStringLiteral("\"no mark\""), {}, clNone}, {"no mark"}},
        // a yearly file whose only line is empty gives nothing
        DayCase{"yearly_without_text", 3, 20, false, {}, {""}},
        // damaged files: no crash and nothing invented
        DayCase{"random_bytes", 4, 1, true, {kNoMark, clNone, QString(), {}, clNone}, {}},
        DayCase{"count_of_a_million",
                4,
                2,
                true,
                {QStringLiteral("△"), clRed, QStringLiteral("p,q"), {}, clNone},
                {"p", "q"}},
        DayCase{"negative_count", 4, 3, true, {QStringLiteral("△"), clRed, QString(), {}, clNone}, {}},
        DayCase{"missing_item",
                4,
                4,
                true,
                {QStringLiteral("△"), clRed, QStringLiteral("first,third"), {}, clNone},
                {"first", "third"}},
        DayCase{"bad_colour",
                4,
                5,
                true,
                {QStringLiteral("△"), clNone, QStringLiteral("\"bad colour\""), {}, clNone},
                {"bad colour"}},
        DayCase{"count_not_a_number", 4, 6, true, {QStringLiteral("△"), clNone, QString(), {}, clNone}, {}}),
    [](const ::testing::TestParamInfo<DayCase>& info) { return std::string(info.param.what); });

TEST_F(MemoFixture, NamesThatAreNoMemoFilesAreIgnored) {
    TMemoStore store(folder);
    // 10315.ini is no yearly name and 2026031.ini no one-off name: 15 March shows only 00315.ini.
    const auto rec = store.ReadDayMemo(day(2030, 3, 15));
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->Memo, QStringLiteral("a,b"));
    // The day that a lenient reading of 2026031 as 2026-03-1 would hit.
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 3, 1)).has_value());
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 1, 1)).has_value());
}

// Reads a single kind and takes the caller's mark and colour as defaults, applied key by key: the
// file of 18 March supplies its mark but no colour, so the mark is the file's and the colour is
// clAqua. ReadDayMemo gives clNone for that same file. With no file at all, both defaults come
// back with an empty list.
TEST_F(MemoFixture, ReadMemoEntryForTheDialog) {
    TMemoStore store(folder);
    const TMemoEntry noColour = store.ReadMemoEntry(TMemoKind::OneOff, day(2026, 3, 18), QStringLiteral("△"), clAqua);
    EXPECT_EQ(noColour.Lines, QStringList{"no colour"});
    EXPECT_EQ(noColour.Mark, QStringLiteral("□"));
    EXPECT_EQ(noColour.MarkColor, clAqua); // the dialog's current colour
    const TMemoEntry yearly = store.ReadMemoEntry(TMemoKind::Yearly, day(2031, 3, 15), QString(), clNone);
    EXPECT_EQ(yearly.Lines, (QStringList{"a", "b"}));
    EXPECT_EQ(yearly.Mark, QStringLiteral("△"));
    EXPECT_EQ(yearly.MarkColor, clRed);
    const TMemoEntry missing = store.ReadMemoEntry(TMemoKind::OneOff, day(2026, 5, 5), QStringLiteral("◇"), clLime);
    EXPECT_TRUE(missing.Lines.isEmpty());
    EXPECT_EQ(missing.Mark, QStringLiteral("◇"));
    EXPECT_EQ(missing.MarkColor, clLime);
}

TEST(MemoStoreWrite, WritesIntoANewFolderAndReadsBack) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("data/Orvane/memo/"));
    TMemoStore store(folder);
    store.SetFolderRecheckInterval(60 * 60 * 1000); // our own writes must show without a re-check
    // Makes the store look at the folder while it does not exist yet, so the later reads prove
    // that its own write updates what it remembers.
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 3, 15)).has_value());

    const QStringList lines{"first line", " indented", "b c", "say \"hi\""};
    store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), lines, QStringLiteral("△"), clRed);
    const QString path = folder + QStringLiteral("20260315.ini");
    const QString text = fileText(path);
    // On disk a value is fenced by one pair of quotes and inner quotes are not doubled, unlike in
    // the comma text. The fence is what keeps the leading blank of the second line. Matching up to
    // the line end also rules out trailing characters.
    for (const char* line : {"[個別メモ]", "メモ.Count=4", "メモ.0=\"first line\"", "メモ.1=\" indented\"",
                             "メモ.3=\"say \"hi\"\"", "マーク=\"△\"", "マーク色=0x000000FF"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(line) + QStringLiteral("\r\n"))) << line;
    }
    // The defaults passed differ from what was written, so the mark and colour below must come
    // from the file.
    const TMemoEntry back = store.ReadMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), QString(), clNone);
    EXPECT_EQ(back.Lines, lines);
    EXPECT_EQ(back.Mark, QStringLiteral("△"));
    EXPECT_EQ(back.MarkColor, clRed);

    store.WriteMemoEntry(TMemoKind::Yearly, day(2026, 3, 15), {"y"}, QStringLiteral("□"), clNone);
    const auto rec = store.ReadDayMemo(day(2026, 3, 15));
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->Memo, QStringLiteral("\"first line\",\" indented\",\"b c\",\"say \"\"hi\"\"\",y"));
    EXPECT_EQ(rec->Mark2, QStringLiteral("□"));
    EXPECT_EQ(rec->MarkColor2, clNone);
    // Nothing but the two memo files is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"00315.ini", "20260315.ini"}));
}

// Shrinking a memo from five lines to one must not let old items reappear, so the count on disk
// and both readers are checked. Keys the store does not own have to survive an overwrite.
TEST_F(MemoFixture, OverwriteKeepsOtherKeysAndNeverLosesACharacter) {
    TMemoStore store(folder);
    // 20260316.ini holds five lines and a key of its own.
    store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 16), {"one"}, QStringLiteral("▽"), clBlue);
    const QString text16 = fileText(folder + QStringLiteral("20260316.ini"));
    EXPECT_TRUE(text16.contains(QStringLiteral("Other=keep\r\n")));
    EXPECT_TRUE(text16.contains(QStringLiteral("メモ.Count=1\r\n")));
    EXPECT_EQ(store.ReadMemoEntry(TMemoKind::OneOff, day(2026, 3, 16), QString(), clNone).Lines, QStringList{"one"});
    EXPECT_EQ(store.ReadDayMemo(day(2026, 3, 16))->Memo, QStringLiteral("one"));

    // 20260315.ini is CP932; text that code page cannot hold turns the file into UTF-16LE.
    const QStringList wide{QStringLiteral("한국어 😀"), QStringLiteral("～")};
    store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), wide, QStringLiteral("◇"), clGreen);
    // Checked on the raw bytes, because reading back through the store would not reveal which
    // encoding was chosen.
    EXPECT_TRUE(readBytes(folder + QStringLiteral("20260315.ini")).startsWith("\xff\xfe"));
    const TMemoEntry back = store.ReadMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), QString(), clNone);
    EXPECT_EQ(back.Lines, wide);
    EXPECT_EQ(back.Mark, QStringLiteral("◇"));
    EXPECT_EQ(back.MarkColor, clGreen);
}

// Whether a file is kept depends on the text alone: the mark and colour passed with an empty list
// do not save it, and a list of two empty strings counts as empty too.
TEST_F(MemoFixture, EmptyTextDeletesTheFile) {
    TMemoStore store(folder);
    const QString path = folder + QStringLiteral("20260316.ini");
    // Reading before the delete means a stale remembered record would show up in the check after
    // it.
    ASSERT_TRUE(store.ReadDayMemo(day(2026, 3, 16)).has_value());
    store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 16), {}, QStringLiteral("△"), clRed);
    EXPECT_FALSE(QFile::exists(path)); // with its "Other" key
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 3, 16)).has_value());
    // Lines without any text count as empty; a missing file is no error.
    store.WriteMemoEntry(TMemoKind::Yearly, day(2026, 3, 15), {"", ""}, QString(), clNone);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("00315.ini")));
    EXPECT_NO_THROW(store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 5, 5), {}, QString(), clNone));
    // With the yearly file gone, x,a,b shrinks to the one-off line.
    EXPECT_EQ(store.ReadDayMemo(day(2026, 3, 15))->Memo, QStringLiteral("x"));
}

TEST_F(MemoFixture, RefusedWriteKeepsThePreviousFileAndRaises) {
    TMemoStore store(folder);
    const QString path = folder + QStringLiteral("20260315.ini");
    const QByteArray before = readBytes(path);
    const QStringList entriesBefore = folderEntries();

    // A read-only memo file is refused (also for root: the permission bits decide).
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    try {
        store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), {"new"}, QStringLiteral("△"), clRed);
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), path + QStringLiteral(" に書き込めません"));
    }
    EXPECT_EQ(readBytes(path), before);
    // Write access has to return before the next part, or the write would be refused for its
    // permissions and the size limit would never be tested.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

#ifdef Q_OS_UNIX
    // A refusal after the count and the first line were accepted leaves the old file whole: the
    // file-size limit lets the small keys through and stops the long second line.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process. While it is ignored, an oversized write
    // fails with an error that the store can turn into an exception.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers just the soft limit, so the saved value can be set again without extra rights. The
    // 3000 characters of the second line exceed 1000 bytes in either encoding.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept in a flag and checked later: FAIL would return at once and leave the
    // limit and the ignored signal in force for the whole process.
    bool raised = false;
    try {
        store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), {"new", QString(3000, u'x')}, QStringLiteral("△"),
                             clRed);
    } catch (const EIniFileException&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(readBytes(path), before);
#endif
    EXPECT_EQ(folderEntries(), entriesBefore); // no scratch file left behind
    // The refused writes must not leave new text in the store's memory either.
    EXPECT_EQ(store.ReadDayMemo(day(2026, 3, 15))->Memo, QStringLiteral("x,a,b"));
}

TEST(MemoStoreWrite, FolderThatCannotBeCreatedRaises) {
    QTemporaryDir tmp;
    // An ordinary file takes the name of the parent folder, so data/memo cannot be created,
    // whatever rights the user has.
    QFile blocker(tmp.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TMemoStore store(tmp.filePath(QStringLiteral("data/memo")));
    EXPECT_THROW(store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 15), {"x"}, QString(), clNone),
                 EIniFileException);
}

TEST_F(MemoFixture, ListingIsReusedUntilRechecked) {
    TMemoStore store(folder);
    store.SetFolderRecheckInterval(60 * 60 * 1000);
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 6, 1)).has_value());
    // Another program adds a memo file: this store sees it after its next re-check.
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("20260318.ini"), folder + QStringLiteral("20260601.ini")));
    // Still absent, because the listing from the first read is in use and the interval has not
    // passed.
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 6, 1)).has_value());
    store.InvalidateCache();
    EXPECT_TRUE(store.ReadDayMemo(day(2026, 6, 1)).has_value());

    // With an interval of 0 the next read checks the folder again, so the removal shows without
    // InvalidateCache.
    store.SetFolderRecheckInterval(0);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("20260601.ini")));
    EXPECT_FALSE(store.ReadDayMemo(day(2026, 6, 1)).has_value());

    // A file changed in place by another program shows its new lines.
    EXPECT_EQ(store.ReadDayMemo(day(2026, 3, 19))->Memo, QStringLiteral("\"no mark\""));
    QFile f(folder + QStringLiteral("20260319.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written as raw bytes past the store, which therefore gets no notice of the change.
    f.write("[\x8c\xc2\x95\xca\x83\x81\x83\x82]\r\n\x83\x81\x83\x82.Count=1\r\n\x83\x81\x83\x82.0=\"changed\"\r\n");
    f.close();
    EXPECT_EQ(store.ReadDayMemo(day(2026, 3, 19))->Memo, QStringLiteral("changed"));
}

TEST_F(MemoFixture, WorksThroughTheWindowsIniComponent) {
    // The main window hands its memo component in; the store sets the fence it needs.
    TIniVx ini;
    // Starts from a different fence, so the check below proves that the constructor sets it.
    ini.SetFence(fnNone);
    TMemoStore store(folder, &ini);
    EXPECT_EQ(ini.Fence(), fnDoubleQuote);
    EXPECT_EQ(store.ReadDayMemo(day(2026, 3, 16))->Memo,
              QStringLiteral("a,\"b c\",\"x,y\",\"say \"\"hi\"\"\",\" lead\""));
    store.WriteMemoEntry(TMemoKind::OneOff, day(2026, 3, 17), {" spaced "}, QStringLiteral("□"), clRed);
    // Using the store redirects the shared component: after a write its file name is that of the
    // memo file, so other users of the component cannot count on their own name staying set.
    EXPECT_EQ(ini.FileName(), folder + QStringLiteral("20260317.ini"));
    EXPECT_EQ(store.ReadMemoEntry(TMemoKind::OneOff, day(2026, 3, 17), QString(), clNone).Lines,
              QStringList{" spaced "});
}

} // namespace
