// The INI file service: reading rules, encodings kept on write, exact bytes of untouched lines,
// refused writes, the cache, and bad input.
#include "platform/PrivateProfile.h"

#include "ini_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>

#include <chrono>
#include <future>
#include <random>
#include <sys/file.h>

using namespace initest;
namespace PP = PrivateProfile;

namespace {

// --- Encodings ------------------------------------------------------------------------------

struct EncodingCase {
    const char* file;
    PP::Encoding encoding;
};

// Runs its tests once for each of the four fixtures below. They hold the same text in different
// encodings, so one set of expected values serves them all.
class SettingsFixture : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(SettingsFixture, ReadsTheSameValuesInEveryEncoding) {
    QTemporaryDir dir;
    // The tests write, so they work on a copy in the temporary directory and leave the shared
    // fixture alone.
    const QString f = copyFixture(dir, GetParam().file);
    EXPECT_EQ(PP::fileEncoding(f), GetParam().encoding);
    EXPECT_EQ(PP::readString(f, "Orvane", "Months", ""), "3");
    EXPECT_EQ(PP::readString(f, "Orvane", "Title", ""), QString::fromUtf8("表示 ～ ソフト"));
    EXPECT_EQ(PP::readString(f, "orvane", "SPACED", ""), "padded value");
    EXPECT_EQ(PP::readString(f, "Orvane", "Quoted", ""), "single");
    // The leading blank is part of the value here. Blanks around an unquoted value are trimmed, as
    // the SPACED key shows.
    EXPECT_EQ(PP::readString(f, "記念日", "メモ.1", ""), " indented");
    EXPECT_EQ(PP::readString(f, "記念日", "マーク", ""), "△");
    // The default is trimmed at its end as well: "dflt  " comes back as "dflt".
    EXPECT_EQ(PP::readString(f, "記念日", "Missing", "dflt  "), "dflt");
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"Orvane", "記念日", "Tail"}));
    EXPECT_EQ(PP::sectionKeys(f, "記念日"), (QStringList{"メモ.Count", "メモ.0", "メモ.1", "マーク", "マーク色"}));
}

TEST_P(SettingsFixture, AnUnchangedWriteLeavesEveryByte) {
    QTemporaryDir dir;
    const QString f = copyFixture(dir, GetParam().file);
    const QByteArray before = readBytes(f);
    // The value is changed and then set back, so both calls really rewrite the file. Writing "end"
    // at once would change nothing and would not show that the other lines survive a rewrite.
    ASSERT_TRUE(PP::writeString(f, "Tail", "Last", "changed"));
    EXPECT_NE(readBytes(f), before);
    ASSERT_TRUE(PP::writeString(f, "Tail", "Last", "end"));
    EXPECT_EQ(readBytes(f), before);
    EXPECT_EQ(PP::fileEncoding(f), GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SettingsFixture,
                         ::testing::Values(EncodingCase{"settings-utf16.ini", PP::Encoding::Utf16LE},
                                           EncodingCase{"settings-cp932.ini", PP::Encoding::Cp932},
                                           EncodingCase{"settings-utf8bom.ini", PP::Encoding::Utf8Bom},
                                           EncodingCase{"settings-utf8.ini", PP::Encoding::Utf8}),
                         [](const auto& info) {
                             // gtest accepts just letters, digits and underscores in the name of a
                             // parameterised test, so the hyphen is taken out:
                             // "settings-utf8bom.ini" runs as "settingsutf8bom".
                             QString n = QFileInfo(info.param.file).baseName();
                             return n.remove(u'-').toStdString();
                         });

// The source fixture is copied, the key and value are added to one of its sections, and the result
// must equal the expected fixture byte for byte. The texts are UTF-8 and go through
// QString::fromUtf8 before use.
struct AddCase {
    const char* source;
    const char* key;
    const char* value;
    const char* expected;
};

class AddKey : public ::testing::TestWithParam<AddCase> {};

// A new key lands after the last entry of its section, in the file's own encoding when it can
// hold the text, and the whole file turns UTF-16LE when it cannot (no character is lost).
TEST_P(AddKey, ProducesTheExpectedBytes) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    const QString f = copyFixture(dir, c.source);
    ASSERT_TRUE(PP::writeString(f, "記念日", QString::fromUtf8(c.key), QString::fromUtf8(c.value)));
    EXPECT_EQ(readBytes(f), readBytes(fixture(c.expected)));
    EXPECT_EQ(PP::readString(f, "記念日", QString::fromUtf8(c.key), ""), QString::fromUtf8(c.value));
    // An old line is read as well, because a change of encoding has to carry over the lines that
    // were not edited.
    EXPECT_EQ(PP::readString(f, "Orvane", "Title", ""), QString::fromUtf8("表示 ～ ソフト"));
}

// The first two cases stay in the encoding of their source. The emoji of the third has no CP932
// form, so its expected file is the converted one.
INSTANTIATE_TEST_SUITE_P(Files, AddKey,
                         ::testing::Values(AddCase{"settings-cp932.ini", "追加", "～表示", "settings-cp932-added.ini"},
                                           AddCase{"settings-utf16.ini", "追加", "～表示", "settings-utf16-added.ini"},
                                           AddCase{"settings-cp932.ini", "絵文字", "😀¥",
                                                   "settings-cp932-converted.ini"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(PrivateProfileEncoding, Cp932UsesMicrosoftsMapping) {
    // 0x8160 is the wave dash of Japanese Windows (U+FF5E), 0x815F the full-width backslash, and
    // 0x5C the ASCII backslash; the tests pin the ICU converter that gives these.
    UErrorCode e = U_ZERO_ERROR;
    UConverter* c = ucnv_open("ibm-943_P15A-2003", &e);
    ASSERT_TRUE(U_SUCCESS(e));
    UChar out[4];
    // The call returns the number of UTF-16 units written: the two bytes 0x81 0x60 make one unit.
    EXPECT_EQ(ucnv_toUChars(c, out, 4, "\x81\x60", 2, &e), 1);
    EXPECT_EQ(out[0], 0xFF5E);
    // Three bytes make two units, the pair 0x81 0x5F and then the single byte 0x5C. The two kinds
    // of backslash must stay apart, or a value written back would change its bytes.
    ucnv_toUChars(c, out, 4, "\x81\x5F\x5C", 3, &e);
    EXPECT_EQ(out[0], 0xFF3C);
    EXPECT_EQ(out[1], 0x005C);
    ucnv_close(c);

    QTemporaryDir dir;
    const QString f = dir.filePath("wave.ini");
    ASSERT_TRUE(writeBytes(f, QByteArray("[S]\r\nK=\x81\x60\x81\x5F\\\r\n")));
    EXPECT_EQ(PP::readString(f, "S", "K", ""), QString::fromUtf16(u"\uFF5E\uFF3C\\"));
    // Checks the way back as well: U+FF5E has to be written as 0x81 0x60, the same bytes that the
    // untouched line above already holds.
    ASSERT_TRUE(PP::writeString(f, "S", "K2", QString::fromUtf16(u"\uFF5E")));
    EXPECT_EQ(readBytes(f), QByteArray("[S]\r\nK=\x81\x60\x81\x5F\\\r\nK2=\x81\x60\r\n"));
}

TEST(PrivateProfileEncoding, NewAndEmptyFilesAreUtf16WithMark) {
    QTemporaryDir dir;
    const QString f = dir.filePath("new.ini");
    // A file that does not exist and one of zero bytes have no encoding to keep. Both start as
    // UTF-16LE with a byte order mark and CRLF line ends.
    ASSERT_TRUE(PP::writeString(f, "S", "K", "v"));
    EXPECT_EQ(readBytes(f), utf16File("[S]\r\nK=v\r\n"));
    const QString empty = dir.filePath("empty.ini");
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    ASSERT_TRUE(PP::writeString(empty, "S", "K", "v"));
    EXPECT_EQ(readBytes(empty), utf16File("[S]\r\nK=v\r\n"));
}

TEST(PrivateProfileEncoding, UndecodableBytesOfUntouchedLinesSurviveAWrite) {
    QTemporaryDir dir;
    const QString f = dir.filePath("bad.ini");
    // 0x81 0xFF is a valid sequence neither in UTF-8 nor in CP932, so decoding this line and
    // encoding it again could not give its bytes back. The last line ends in a lone LF.
    const QByteArray bad("[S]\r\nBroken=\x81\xFF\x85\r\nLF=only\n");
    ASSERT_TRUE(writeBytes(f, bad));
    ASSERT_TRUE(PP::writeString(f, "S", "New", "x"));
    // The expected file is the old bytes with one line added. Untouched lines are copied as bytes,
    // the lone LF included, while the new line gets CRLF.
    EXPECT_EQ(readBytes(f), bad + QByteArray("New=x\r\n"));
}

// --- Reading rules --------------------------------------------------------------------------

struct ReadCase {
    // Used as the gtest name of the case, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* section;
    const char* key;
    const char* expected; // nullptr: the default "<d>"
};

class ReadRules : public ::testing::TestWithParam<ReadCase> {
protected:
    // One text serves all cases, so its order counts: a line added higher up can become the first
    // match for a name that an existing case looks for. The line "k=unclosed" belongs to [main],
    // because a header without its closing bracket does not start a section.
    static inline const QString text = QStringLiteral("top=before any section\r\n"
                                                      "[Main]\r\n"
                                                      "  Key = value  \r\n"
                                                      "dq=\"  quoted  \"\r\n"
                                                      "sq='it'\r\n"
                                                      "mixed=\"a'\r\n"
                                                      "one=\"\r\n"
                                                      "twice=\"\"x\"\"\r\n"
                                                      "empty=\r\n"
                                                      "bare\r\n"
                                                      "eq=a=b\r\n"
                                                      "; comment=hidden\r\n"
                                                      "dup=first\r\n"
                                                      "dup=second\r\n"
                                                      "DUP=upper\r\n"
                                                      "\u212Aey2=kelvin sign\r\n"
                                                      "key3=plain\r\n"
                                                      "[ Spaced ]\r\n"
                                                      "k=spaced section\r\n"
                                                      "[main]\r\n"
                                                      "dup=third\r\n"
                                                      "later=from the second occurrence\r\n"
                                                      "[Unclosed\r\n"
                                                      "k=unclosed\r\n"
                                                      "[ＡＢＣ]\r\n"
                                                      "ｘ=full width\r\n");
};

TEST_P(ReadRules, Reads) {
    QTemporaryDir dir;
    const QString f = dir.filePath("r.ini");
    ASSERT_TRUE(writeBytes(f, utf16File(text)));
    const auto& c = GetParam();
    // "<d>" is the value of no line in the text, so a missing key can be told from a key that is
    // there with an empty value.
    const QString got = PP::readString(f, QString::fromUtf8(c.section), QString::fromUtf8(c.key), "<d>");
    EXPECT_EQ(got, c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("<d>"));
}

// Quotes come off as one matching pair at the outside. ""x"" loses its outer pair and reads as "x"
// with quotes, a single quote character has no partner and stays, and "a' keeps both ends because
// they differ. Names are compared after trimming and case folding, which here reaches past ASCII
// to full-width letters.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadRules,
    ::testing::Values(
        ReadCase{"BlanksAroundKeyAndValue", "Main", "key", "value"},
        ReadCase{"CaseInsensitive", "MAIN", "KEY", "value"},
        ReadCase{"DoubleQuotesKeepInnerBlanks", "Main", "dq", "  quoted  "},
        ReadCase{"SingleQuotes", "Main", "sq", "it"}, ReadCase{"MismatchedQuotes", "Main", "mixed", "\"a'"},
        ReadCase{"LoneQuote", "Main", "one", "\""}, ReadCase{"OnePairOnly", "Main", "twice", "\"x\""},
        ReadCase{"EmptyValue", "Main", "empty", ""}, ReadCase{"LineWithoutEqualsIsNoKey", "Main", "bare", nullptr},
        ReadCase{"SecondEqualsIsText", "Main", "eq", "a=b"}, ReadCase{"CommentNotAKey", "Main", "; comment", nullptr},
        ReadCase{"FirstDuplicateWins", "Main", "dup", "first"},
        ReadCase{"DuplicateSectionsJoin", "main", "later", "from the second occurrence"},
        ReadCase{"FirstDuplicateWinsWhateverTheSpelling", "main", "DUP", "first"},
        ReadCase{"SectionNameTrimmed", "Spaced", "k", "spaced section"},
        ReadCase{"UnclosedBracketIsNoSection", "Unclosed", "k", nullptr},
        ReadCase{"EntriesAfterAnUnclosedBracketStayInTheirSection", "main", "k", "unclosed"},
        ReadCase{"FullWidthCaseFolding", "ａｂｃ", "Ｘ", "full width"},
        // U+212A KELVIN SIGN folds to "k": plain text finds it, and it finds plain text.
        ReadCase{"FoldingBeyondAsciiFoundByPlainText", "MAIN", "KEY2", "kelvin sign"},
        ReadCase{"PlainTextFoundByFoldingBeyondAscii", "Main",
                 "\xE2\x84\xAA"
                 "EY3",
                 "plain"},
        ReadCase{"NothingAboveFirstSection", "", "top", nullptr}, ReadCase{"MissingSection", "None", "k", nullptr},
        ReadCase{"MissingKey", "Main", "none", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateProfileRead, ListsKeysAndValuesOnceInFileOrder) {
    QTemporaryDir dir;
    const QString f = dir.filePath("l.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[A]\r\nx=1\r\n;c\r\nY=\"2\"\r\nX=dup\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n")));
    // [a] is the same section as [A], so it is listed once, in its first spelling.
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"A", "B"}));
    // The keys of both blocks are joined in file order. X is dropped as a repeat of x, and the
    // comment line does not count.
    EXPECT_EQ(PP::sectionKeys(f, "a"), (QStringList{"x", "Y", "w"}));
    const auto values = PP::sectionValues(f, "A");
    ASSERT_EQ(values.size(), 3);
    // The listed value has lost its quotes, just as a single read would return it.
    EXPECT_EQ(values[1], (QPair<QString, QString>{"Y", "2"}));
    // w stands in the later [a] block and is still found through "A".
    EXPECT_TRUE(PP::keyExists(f, "A", "W"));
    EXPECT_FALSE(PP::keyExists(f, "B", "w"));
    EXPECT_TRUE(PP::sectionKeys(dir.filePath("none.ini"), "A").isEmpty());
}

TEST(PrivateProfileRead, TextLinesAreKeptWhereTheyStandButAreNoKeys) {
    QTemporaryDir dir;
    const QString f = dir.filePath("t.ini");
    // Two lines here are plain text: one has no equals sign, the other opens a bracket and does
    // not close it. The blank line before [B] shows where new keys are placed.
    ASSERT_TRUE(writeBytes(f, utf16File("[A]\r\nx=1\r\nnote to self\r\n[half\r\n\r\n[B]\r\n")));
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"A", "B"}));
    EXPECT_EQ(PP::sectionKeys(f, "A"), (QStringList{"x"}));
    EXPECT_FALSE(PP::keyExists(f, "A", "note to self"));
    // A new key goes after the section's last non-blank line; the text lines stay as they were.
    ASSERT_TRUE(PP::writeString(f, "A", "y", "2"));
    // The text line of the same wording is no key, so it is not turned into one. A new line "note
    // to self=3" goes in after y=2 and before the blank line.
    ASSERT_TRUE(PP::writeString(f, "A", "note to self", "3"));
    EXPECT_EQ(utf16Text(f), "[A]\r\nx=1\r\nnote to self\r\n[half\r\ny=2\r\nnote to self=3\r\n\r\n[B]\r\n");
}

// --- Writing --------------------------------------------------------------------------------

TEST(PrivateProfileWrite, EditsInPlaceAppendsAndRemoves) {
    QTemporaryDir dir;
    const QString f = dir.filePath("w.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[A]\r\nk=1\r\nK=dup\r\n\r\n[B]\r\nb=2\r\n[a]\r\nk=3\r\nz=4\r\n")));
    ASSERT_TRUE(PP::writeString(f, "a", "K", "new"));   // first occurrence, spelling kept
    ASSERT_TRUE(PP::writeString(f, "A", "added", "5")); // end of the first occurrence
    ASSERT_TRUE(PP::writeString(f, "C", "c", "6"));     // new section at the end
    EXPECT_EQ(utf16Text(f),
              "[A]\r\nk=new\r\nK=dup\r\nadded=5\r\n\r\n[B]\r\nb=2\r\n[a]\r\nk=3\r\nz=4\r\n[C]\r\nc=6\r\n");
    // Three lines go: k=new and K=dup in the first block and k=3 in the second. Had just the first
    // been removed, the next read would return "dup".
    ASSERT_TRUE(PP::deleteKey(f, "A", "k")); // every occurrence: no older value comes back
    EXPECT_EQ(PP::readString(f, "A", "k", "gone"), "gone");
    // Both blocks of the section go, [A] with its blank line and [a], although the name was given
    // in one spelling.
    ASSERT_TRUE(PP::eraseSection(f, "a"));
    EXPECT_EQ(utf16Text(f), "[B]\r\nb=2\r\n[C]\r\nc=6\r\n");
    const QByteArray before = readBytes(f);
    // Removing something that is not there counts as success. The file is left byte for byte as it
    // was, and a missing file is not created.
    EXPECT_TRUE(PP::deleteKey(f, "B", "none"));
    EXPECT_TRUE(PP::deleteKey(f, "None", "x"));
    EXPECT_TRUE(PP::eraseSection(f, "None"));
    EXPECT_TRUE(PP::deleteKey(dir.filePath("missing.ini"), "S", "k"));
    EXPECT_EQ(readBytes(f), before);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.ini")));
}

TEST(PrivateProfileWrite, KeysInsertedMidFileKeepEveryLaterLookup) {
    QTemporaryDir dir;
    const QString f = dir.filePath("mid.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[A]\r\na=1\r\n[B]\r\nb=2\r\n[a]\r\nz=3\r\n[C]\r\nc=4\r\n")));
    // A batch collects its changes in memory and answers reads from them; the file changes at
    // commit.
    PP::Batch batch(f);
    for (int i = 0; i < 3; ++i) {
        // The writes alternate between A and B on purpose. A line put into A moves the lines of B
        // and of the sections after it, so a remembered position that is not moved along would
        // send the next key to the wrong place.
        ASSERT_TRUE(batch.writeString("A", QStringLiteral("n%1").arg(i), QString::number(i)));
        ASSERT_TRUE(batch.writeString("B", QStringLiteral("m%1").arg(i), QString::number(i)));
    }
    ASSERT_TRUE(batch.writeString("D", "d", "5"));
    ASSERT_TRUE(batch.writeString("D", "e", "6"));
    // A key name that reads as something else on its line.
    ASSERT_TRUE(batch.writeString("C", "[x]", "7"));
    // The same expectations run against the pending batch, against the cached parse after the
    // commit, and against a fresh parse after the flush. The two callables hide which of them is
    // being read.
    const auto check = [&](auto&& read, auto&& keys) {
        EXPECT_EQ(read("A", "z"), "3");
        EXPECT_EQ(read("B", "m2"), "2");
        EXPECT_EQ(read("C", "c"), "4");
        EXPECT_EQ(read("D", "e"), "6");
        // The new keys go to the end of the first [A] block, which puts them before z from the
        // later [a] block.
        EXPECT_EQ(keys("a"), (QStringList{"a", "n0", "n1", "n2", "z"}));
        EXPECT_EQ(keys("B"), (QStringList{"b", "m0", "m1", "m2"}));
    };
    check([&](const char* s, const char* k) { return batch.readString(s, k, ""); },
          [&](const char* s) { return batch.sectionKeys(s); });
    ASSERT_TRUE(batch.commit());
    check([&](const char* s, const char* k) { return PP::readString(f, s, k, ""); },
          [&](const char* s) { return PP::sectionKeys(f, s); });
    // The line "[x]=7" begins with a closed bracket, so it reads as a header and not as a key. It
    // therefore shows up as section x, between C where it was written and D.
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"A", "B", "C", "x", "D"}));
    // The cached parse agrees with a fresh one.
    PP::flush(f);
    check([&](const char* s, const char* k) { return PP::readString(f, s, k, ""); },
          [&](const char* s) { return PP::sectionKeys(f, s); });
}

TEST(PrivateProfileWrite, RemovalsAndAdditionsOfOneBatchKeepTheFileOrderAndLaterWritesKeepUntouchedBytes) {
    QTemporaryDir dir;
    const QString f = dir.filePath("order.ini");
    // UTF-8 without mark, with a duplicate section, a blank line and a lone LF to keep.
    ASSERT_TRUE(writeBytes(f, QByteArray("[A]\r\nx=1\r\ny=\xE5\x80\xA4\r\n\r\n[B]\nb=2\r\n[a]\r\nx=3\r\nw=4\r\n")));
    PP::Batch batch(f);
    ASSERT_TRUE(batch.deleteKey("A", "x")); // both occurrences
    ASSERT_TRUE(batch.writeString("A", "n", "5"));
    // A section between the two A blocks goes away in the middle of the additions. The m written
    // next must still land behind n in the first block.
    ASSERT_TRUE(batch.eraseSection("B"));
    ASSERT_TRUE(batch.writeString("A", "m", "6"));
    ASSERT_TRUE(batch.writeString("C", "c", "7"));
    // y, n and m come from the first block and w from the later one; both lines of x are gone.
    EXPECT_EQ(batch.sectionKeys("A"), (QStringList{"y", "n", "m", "w"}));
    ASSERT_TRUE(batch.commit());
    const QByteArray once("[A]\r\ny=\xE5\x80\xA4\r\nn=5\r\nm=6\r\n\r\n[a]\r\nw=4\r\n[C]\r\nc=7\r\n");
    EXPECT_EQ(readBytes(f), once);
    // The file has no mark, so its encoding is told from its content. The three bytes of y are
    // still valid UTF-8 after the edit.
    EXPECT_EQ(PP::fileEncoding(f), PP::Encoding::Utf8);
    // A later write from the cached parse copies the untouched lines from the bytes just written.
    ASSERT_TRUE(PP::writeString(f, "a", "w", "8"));
    ASSERT_TRUE(PP::writeString(f, "A", "o", "9"));
    EXPECT_EQ(readBytes(f),
              QByteArray("[A]\r\ny=\xE5\x80\xA4\r\nn=5\r\nm=6\r\no=9\r\n\r\n[a]\r\nw=8\r\n[C]\r\nc=7\r\n"));
    EXPECT_EQ(PP::sectionKeys(f, "A"), (QStringList{"y", "n", "m", "o", "w"}));
    PP::flush(f);
    // The parse updated by the writes and the one read anew from disk have to list the keys in the
    // same order.
    EXPECT_EQ(PP::sectionKeys(f, "A"), (QStringList{"y", "n", "m", "o", "w"}));
    EXPECT_EQ(PP::readString(f, "A", "y", ""), QString::fromUtf8("値"));
}

TEST(PrivateProfileWrite, AddsLineEndToALastLineWithoutOne) {
    QTemporaryDir dir;
    const QString f = dir.filePath("noeol.ini");
    ASSERT_TRUE(writeBytes(f, QByteArray("[S]\nk=v")));
    ASSERT_TRUE(PP::writeString(f, "S", "n", "w"));
    // The old last line first gets a CRLF, or the two entries would run together as "k=vn=w". The
    // lone LF of the header line stays.
    EXPECT_EQ(readBytes(f), QByteArray("[S]\nk=v\r\nn=w\r\n"));
}

TEST(PrivateProfileWrite, RefusesLineBreaksThatWouldSplitTheLine) {
    QTemporaryDir dir;
    const QString f = dir.filePath("lb.ini");
    ASSERT_TRUE(PP::writeString(f, "S", "k", "v"));
    const QByteArray before = readBytes(f);
    QString why;
    // A lone LF, a lone CR, and a text that would add a section and a key of its own. Each is
    // tried as value, as key and as section name, since any of the three would break the line
    // structure.
    for (const QString& bad : {QStringLiteral("a\nb"), QStringLiteral("a\rb"), QStringLiteral("x\r\n[T]\r\ny=1")}) {
        EXPECT_FALSE(PP::writeString(f, "S", "k", bad, &why)) << bad.toStdString();
        EXPECT_FALSE(PP::writeString(f, "S", bad, "v"));
        EXPECT_FALSE(PP::writeString(f, bad, "k", "v"));
    }
    EXPECT_TRUE(why.contains("line break"));
    EXPECT_EQ(readBytes(f), before);
}

TEST(PrivateProfileWrite, RefusedWritesReportAndChangeNothing) {
    QTemporaryDir dir;
    QString why;
    // Missing folders are not created on the way; the write fails and gives a reason.
    EXPECT_FALSE(PP::writeString(dir.filePath("no/such/folder/x.ini"), "S", "k", "v", &why));
    EXPECT_FALSE(why.isEmpty());

    const QString ro = dir.filePath("ro.ini");
    ASSERT_TRUE(PP::writeString(ro, "S", "k", "v"));
    const QByteArray before = readBytes(ro);
    // Replacing a file by rename needs write permission on its folder alone, so the read-only mode
    // of the file itself has to be respected separately. The two removals below must be refused in
    // the same way.
    ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0444), 0);
    EXPECT_FALSE(PP::writeString(ro, "S", "k", "other", &why));
    EXPECT_FALSE(PP::eraseSection(ro, "S"));
    EXPECT_FALSE(PP::deleteKey(ro, "S", "k"));
    EXPECT_EQ(readBytes(ro), before);
    EXPECT_EQ(PP::readString(ro, "S", "k", ""), "v");
}

TEST(PrivateProfileWrite, ReplacesAtomicallyKeepingModeAndFollowingLinks) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ini");
    ASSERT_TRUE(PP::writeString(real, "S", "k", "1"));
    // 0640 differs from the mode a new file commonly gets, so a replacement that forgot to carry
    // the mode over would show.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(real, link));
    // The write goes through the link and has to replace the file it points to. Renaming over the
    // link's own path would turn the link into a plain file and leave real.ini with the old value.
    ASSERT_TRUE(PP::writeString(link, "S", "k", "2"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(PP::readString(real, "S", "k", ""), "2");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the file, its hidden lock and nothing half-written remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{".real.ini.lock", "link.ini", "real.ini"}));
}

// --- Cache ----------------------------------------------------------------------------------

TEST(PrivateProfileCache, SeesChangesMadeBehindItsBack) {
    QTemporaryDir dir;
    const QString f = dir.filePath("c.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[S]\r\nk=aaaa\r\n")));
    EXPECT_EQ(PP::readString(f, "S", "k", ""), "aaaa");
    // Same size, written in place (same inode): the modification time tells.
    {
        // ReadWrite opens without truncating, so the file keeps its inode and, with as many bytes
        // written, its size.
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        const QByteArray b = utf16File("[S]\r\nk=bbbb\r\n");
        ASSERT_EQ(out.write(b), b.size());
    }
    // The first entry is the access time, left alone, and the second the modification time, set to
    // now.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), times, 0);
    EXPECT_EQ(PP::readString(f, "S", "k", ""), "bbbb");
    // Replaced by another file of the same size (another inode).
    const QString other = dir.filePath("other.ini");
    ASSERT_TRUE(writeBytes(other, utf16File("[S]\r\nk=cccc\r\n")));
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(f));
    ASSERT_TRUE(QFile::rename(other, f));
    EXPECT_EQ(PP::readString(f, "S", "k", ""), "cccc");
    ASSERT_TRUE(QFile::remove(f));
    // Once the file is gone the cached value must not be served any more; the default is returned.
    EXPECT_EQ(PP::readString(f, "S", "k", "gone"), "gone");
}

TEST(PrivateProfileCache, AWriterMergesWithAFileChangedSinceItsLastRead) {
    QTemporaryDir dir;
    const QString f = dir.filePath("m.ini");
    ASSERT_TRUE(PP::writeString(f, "S", "mine", "1"));
    // Another program rewrites the file within the same clock tick and at the same size.
    ASSERT_TRUE(writeBytes(f, utf16File("[S]\r\nmine=1\r\ntheirs=2\r\n")));
    // The writer must start from what is on disk now. Working from the parse it kept after its own
    // first write, it would drop "theirs".
    ASSERT_TRUE(PP::writeString(f, "S", "more", "3"));
    EXPECT_EQ(utf16Text(f), "[S]\r\nmine=1\r\ntheirs=2\r\nmore=3\r\n");
}

// --- Bad input ------------------------------------------------------------------------------

// Reads everything the file offers and one write; nothing may crash or hang, the written key
// must read back and reading must still work afterwards.
void exercise(const QString& f, std::mt19937& rng) {
    const QStringList sections = PP::sectionNames(f);
    for (const QString& s : sections) {
        for (const QString& k : PP::sectionKeys(f, s)) {
            PP::readString(f, s, k, "d");
        }
        PP::sectionValues(f, s);
    }
    EXPECT_EQ(PP::readString(f, "NoSuchSection", "k", "dflt"), "dflt");
    // With no section to choose from the write makes a new one; otherwise a random section of the
    // damaged file is used, so odd names are tried too.
    const QString target = sections.isEmpty() ? QStringLiteral("New") : sections[int(rng() % sections.size())];
    // writeString refuses names with line breaks, so such a section gets no write.
    if (target.contains(u'\r') || target.contains(u'\n')) {
        return;
    }
    const QString value = QStringLiteral("written %1").arg(rng());
    // ASSERT_TRUE returns from this helper alone; the calling test records the failure and goes on
    // with its next file.
    ASSERT_TRUE(PP::writeString(f, target, "fuzz.key", value));
    EXPECT_EQ(PP::readString(f, target, "fuzz.key", ""), value) << f.toStdString();
}

TEST(PrivateProfileBadInput, RandomBytesNeverCrashAndStayWritable) {
    QTemporaryDir dir;
    // The seed is fixed, so a failing round comes back with the same bytes on the next run.
    std::mt19937 rng(20240601);
    // The length is given because the text holds a NUL, at which a plain C string would end: 20
    // structure and encoding bytes plus the four letters make 24. The literal is split before
    // "abcK" because the hex escape 0xDC would otherwise take in the letters a, b and c as further
    // hex digits.
    const QByteArray alphabet("[]=;\"' \t\r\n\x81\x82\xFF\xFE\xEF\xBB\xBF\0\xD8\xDC"
                              "abcK",
                              24);
    for (int round = 0; round < 300; ++round) {
        const int size = int(rng() % 4096);
        QByteArray b(size, '\0');
        for (char& c : b) {
            // Mostly structure characters, so that sections and keys actually form.
            c = (rng() % 3) ? alphabet[int(rng() % alphabet.size())] : char(rng());
        }
        // A quarter of the rounds starts with a UTF-16LE mark and a quarter with a UTF-8 mark. The
        // other half has no mark added, so there the encoding has to be worked out from random
        // bytes.
        const int prefix = round % 4;
        if (prefix == 1) {
            b.prepend("\xFF\xFE");
        } else if (prefix == 2) {
            b.prepend("\xEF\xBB\xBF");
        }
        // A new name for each round, so no cached parse of an earlier round can answer for this
        // file.
        const QString f = dir.filePath(QStringLiteral("fuzz%1.ini").arg(round));
        ASSERT_TRUE(writeBytes(f, b));
        exercise(f, rng);
    }
}

TEST(PrivateProfileBadInput, DamagedUtf16NulsAndLoneSurrogates) {
    QTemporaryDir dir;
    std::mt19937 rng(7);
    // A lone high and a lone low surrogate and a NUL inside values: kept as they are.
    const QString odd = QStringLiteral("[S]\r\nhi=a") + QChar(0xD800) + QStringLiteral("b\r\nlo=") + QChar(0xDC00) +
                        QStringLiteral("\r\nnul=x") + QChar(0) + QStringLiteral("y\r\nlast=ok\r\n");
    const QString f = dir.filePath("odd.ini");
    ASSERT_TRUE(writeBytes(f, utf16File(odd)));
    // Compared unit by unit as QString. A detour through UTF-8 would replace a lone surrogate with
    // another character.
    EXPECT_EQ(PP::readString(f, "S", "hi", ""), QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
    EXPECT_EQ(PP::readString(f, "S", "nul", ""), QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
    ASSERT_TRUE(PP::writeString(f, "S", "more", "1"));
    // The write must hand the odd units on unchanged; the expected text is the old one with a
    // single line added.
    EXPECT_EQ(utf16Text(f), QString(odd).append("more=1\r\n"));

    // Truncated at every length, even and odd: earlier complete lines still read.
    const QByteArray whole = utf16File(QStringLiteral("[S]\r\nfirst=1\r\nsecond=22\r\n"));
    // Starts with an empty file and ends with the whole one. Odd lengths cut a UTF-16 unit in
    // half.
    for (int len = 0; len <= whole.size(); ++len) {
        const QString t = dir.filePath(QStringLiteral("trunc%1.ini").arg(len));
        ASSERT_TRUE(writeBytes(t, whole.left(len)));
        // The mark takes 2 bytes, "[S]" with its line end 10 and "first=1" 14, together 26. From
        // that length on the entry is complete, even if its line end is missing or cut in half.
        if (len >= 26) {
            EXPECT_EQ(PP::readString(t, "S", "first", ""), "1") << len;
        }
        exercise(t, rng);
    }
}

TEST(PrivateProfileBadInput, TenMegabyteLineAndManyDuplicates) {
    QTemporaryDir dir;
    std::mt19937 rng(3);
    QByteArray big("[S]\r\nbefore=1\r\nhuge=");
    big.append(QByteArray(10 * 1024 * 1024, 'x'));
    big.append("\r\nafter=2\r\n");
    // 2000 headers of one name, each with its own k. They count as one section whose first k, 0,
    // wins.
    for (int i = 0; i < 2000; ++i) {
        big.append("[Dup]\r\nk=").append(QByteArray::number(i)).append("\r\n");
    }
    const QString f = dir.filePath("big.ini");
    ASSERT_TRUE(writeBytes(f, big));
    EXPECT_EQ(PP::readString(f, "S", "after", ""), "2");
    EXPECT_EQ(PP::readString(f, "S", "huge", "").size(), 10 * 1024 * 1024);
    EXPECT_EQ(PP::readString(f, "Dup", "k", ""), "0");
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"S", "Dup"}));
    // The key has to go from all 2000 blocks, or the next value would come up in the read that
    // follows.
    ASSERT_TRUE(PP::deleteKey(f, "Dup", "k"));
    EXPECT_EQ(PP::readString(f, "Dup", "k", "none"), "none");
    EXPECT_EQ(PP::readString(f, "S", "huge", "").size(), 10 * 1024 * 1024);
    exercise(f, rng);
}

} // namespace

// --- Batches --------------------------------------------------------------------------------

TEST(PrivateProfileBatch, FortyKeysAreOneReplaceAndReadsSeeThemFirst) {
    QTemporaryDir dir;
    const QString f = dir.filePath("b.ini");
    ASSERT_TRUE(PP::writeString(f, "Old", "gone", "x"));
    ASSERT_TRUE(PP::writeString(f, "S", "k0", "before"));
    const QByteArray before = readBytes(f);
    // The count runs on through the whole process, so the test compares with its value at this
    // point.
    const quint64 replaces = PP::replaceCount();
    PP::Batch b(f);
    for (int i = 0; i < 40; ++i) {
        // i % 4 deals the 40 keys out to S0 to S3, ten each: k5 goes to S1 because 5 % 4 is 1.
        ASSERT_TRUE(b.writeString(QStringLiteral("S%1").arg(i % 4), QStringLiteral("k%1").arg(i), QString::number(i)));
    }
    ASSERT_TRUE(b.writeString("S", "k0", "after"));
    ASSERT_TRUE(b.eraseSection("Old"));
    // Pending: the batch reads its own changes, the file and other readers do not see them yet.
    EXPECT_EQ(b.readString("S1", "k5", ""), "5");
    EXPECT_EQ(b.readString("S", "k0", ""), "after");
    // Old is already missing from the batch's own view, and the new sections follow S in the order
    // of their first key.
    EXPECT_EQ(b.sectionNames(), (QStringList{"S", "S0", "S1", "S2", "S3"}));
    EXPECT_EQ(b.sectionKeys("S2").size(), 10);
    EXPECT_TRUE(b.pending());
    EXPECT_EQ(readBytes(f), before);
    EXPECT_EQ(PP::readString(f, "S", "k0", ""), "before");
    EXPECT_EQ(PP::replaceCount(), replaces);

    ASSERT_TRUE(b.commit());
    // The 40 new keys, the changed k0 and the erased section reach the file in one replace.
    EXPECT_EQ(PP::replaceCount(), replaces + 1);
    EXPECT_FALSE(b.pending());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(PP::readString(f, QStringLiteral("S%1").arg(i % 4), QStringLiteral("k%1").arg(i), ""),
                  QString::number(i));
    }
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"S", "S0", "S1", "S2", "S3"}));
    // A batch that changes nothing (values already stored) commits without a replace.
    PP::Batch same(f);
    ASSERT_TRUE(same.writeString("S3", "k3", "3"));
    ASSERT_TRUE(same.deleteKey("S3", "none"));
    ASSERT_TRUE(same.eraseSection("Old"));
    // Changes are compared with the stored state as they are made: k3 in S3 already holds 3, and
    // the two removals find nothing, so there is nothing to commit.
    EXPECT_FALSE(same.pending());
    ASSERT_TRUE(same.commit());
    EXPECT_EQ(PP::replaceCount(), replaces + 1);
}

// A batch looks the section of a run of keys up once; a change that numbers the sections anew
// (the section itself erased, one before it erased) must not send the next keys elsewhere.
TEST(PrivateProfileBatch, ARunOfKeysKeepsItsSectionWhenTheSectionsAreNumberedAnew) {
    QTemporaryDir dir;
    const QString f = dir.filePath("b.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n[D]\r\nd=1\r\n")));
    PP::Batch b(f);
    // The sections start as A, B, C, D, numbered 0 to 3. This is the first lookup of the run, and
    // the later steps shift those numbers under it.
    ASSERT_TRUE(b.writeString("A", "a", "2"));
    ASSERT_TRUE(b.writeString("C", "c", "1")); // already so
    ASSERT_TRUE(b.eraseSection("C"));
    // Erasing C moved D from number 2 to number 2's old neighbour place, the one C had. With the
    // old number still in use, this write would find d=1 in D, count as unchanged, and C would not
    // come back.
    ASSERT_TRUE(b.writeString("C", "d", "1")); // as D, now numbered as C was, holds it
    // b already holds 1, so this just looks B up while A still stands before it. Erasing A next
    // moves B from number 1 to 0, and e has to follow it there.
    ASSERT_TRUE(b.writeString("B", "b", "1"));
    ASSERT_TRUE(b.eraseSection("A"));
    ASSERT_TRUE(b.writeString("B", "e", "3"));
    ASSERT_TRUE(b.writeString("D", "d", "1"));
    ASSERT_TRUE(b.writeString("D", "f", "4"));
    ASSERT_TRUE(b.commit());
    // C was erased and then written again, so it now comes last.
    EXPECT_EQ(PP::sectionNames(f), (QStringList{"B", "D", "C"}));
    EXPECT_EQ(PP::sectionValues(f, "B"), (QList<QPair<QString, QString>>{{"b", "1"}, {"e", "3"}}));
    EXPECT_EQ(PP::sectionValues(f, "C"), (QList<QPair<QString, QString>>{{"d", "1"}}));
    EXPECT_EQ(PP::sectionValues(f, "D"), (QList<QPair<QString, QString>>{{"d", "1"}, {"f", "4"}}));
}

TEST(PrivateProfileBatch, KeepsWhatAnotherWriterStoredMeanwhile) {
    QTemporaryDir dir;
    const QString f = dir.filePath("m.ini");
    ASSERT_TRUE(PP::writeString(f, "S", "a", "1"));
    PP::Batch b(f);
    ASSERT_TRUE(b.writeString("S", "mine", "2"));
    ASSERT_TRUE(b.deleteKey("S", "a"));
    // Another writer changes the file after the batch read it.
    ASSERT_TRUE(PP::writeString(f, "S", "theirs", "3"));
    ASSERT_TRUE(PP::writeString(f, "T", "t", "4"));
    ASSERT_TRUE(b.commit());
    // The commit applies the collected changes to the file as it stands then. The other writer's
    // entries stay, mine is added behind theirs, and a is still deleted.
    EXPECT_EQ(utf16Text(f), "[S]\r\ntheirs=3\r\nmine=2\r\n[T]\r\nt=4\r\n");
}

TEST(PrivateProfileBatch, RefusedCommitChangesNothingAndRefusedTextIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString f = dir.filePath("ro.ini");
    ASSERT_TRUE(PP::writeString(f, "S", "k", "v"));
    const QByteArray before = readBytes(f);
    PP::Batch b(f);
    QString why;
    // The refused text does not enter the batch, which goes on taking changes.
    EXPECT_FALSE(b.writeString("S", "k", "a\r\nb", &why));
    EXPECT_TRUE(why.contains("line break"));
    ASSERT_TRUE(b.writeString("S", "k", "w"));
    ASSERT_TRUE(b.writeString("S", "n", "x"));
    // The mode changes after the writes were collected, so the refusal can come from the commit
    // alone.
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
    why.clear();
    EXPECT_FALSE(b.commit(&why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readBytes(f), before);
    // A failed commit drops the collected changes. A caller who wants to try again has to write
    // them anew.
    EXPECT_FALSE(b.pending());
}

TEST(PrivateProfileBatch, AWriteOfTheStoredValueTakesNoLock) {
    QTemporaryDir dir;
    const QString f = dir.filePath("l.ini");
    ASSERT_TRUE(PP::writeString(f, "S", "k", "v"));
    // The blanks stay in the file although a read would trim them. The repeated write below must
    // be compared with the text on the line, or it would look like a change.
    ASSERT_TRUE(PP::writeString(f, "S", "K2", " spaced "));
    // Hold the writers' lock as another process would; writes that change nothing still return.
    const int fd = ::open(QFile::encodeName(dir.filePath(".l.ini.lock")).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file and not to the process, so this descriptor also keeps out a
    // thread that opens the lock file for itself.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto unchanged = std::async(std::launch::async, [&] {
        return PP::writeString(f, "s", "k", "v") && PP::writeString(f, "S", "k2", " spaced ") &&
               PP::deleteKey(f, "S", "none") && PP::eraseSection(f, "None");
    });
    // The outcome is stored and checked further down. Leaving the test here would destroy the
    // future from std::async, which waits for its thread, and that thread might be waiting for the
    // lock still held here.
    const bool returned = unchanged.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A write that changes something waits for the lock.
    auto changed = std::async(std::launch::async, [&] { return PP::writeString(f, "S", "k", "w"); });
    // A write that is still unfinished after 200 ms counts as waiting. It starts after the first
    // group, so it cannot change the values that group expects to find.
    const bool waited = changed.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    ::close(fd); // releases the lock
    EXPECT_TRUE(returned);
    EXPECT_TRUE(unchanged.get());
    EXPECT_TRUE(waited);
    EXPECT_TRUE(changed.get());
    EXPECT_EQ(PP::readString(f, "S", "k", ""), "w");
}

// --- Large files ----------------------------------------------------------------------------

// The text of a file with one very large section, many small ones (each duplicated in case
// variants), non-ASCII names, and names whose 32-bit index hashes are equal ("k134x4d5r" and
// "k462sljpym", as keys of a large and of a small section, and as sections). edits: 0 as read; 1 as the batch below
// leaves it.
QString largeFileText(int edits) {
    QString t = QStringLiteral("[Big]\r\n");
    for (int i = 0; i < 100000; ++i) {
        // Edit 1 changes a single value deep inside the large section, key5.
        t += QStringLiteral("key%1=%2\r\n").arg(i).arg(edits && i == 5 ? QStringLiteral("five") : QString::number(i));
    }
    // The third line repeats the first in capitals and must lose to it, even with a different name
    // of equal hash between them.
    t += QStringLiteral("k134x4d5r=a\r\nk462sljpym=b\r\nK134X4D5R=c\r\n");
    for (int s = 0; s < 20000; ++s) {
        t += QStringLiteral("[Sec%1]\r\n").arg(s);
        // With k0 deleted the header of Sec7 stays as an empty block; deleting a key does not
        // remove its section.
        if (!(edits && s == 7)) {
            t += QStringLiteral("k0=%1\r\nK0=dup\r\n").arg(s);
        }
        if (edits && s == 3) {
            t += QStringLiteral("n=new\r\n");
        }
        // Twenty sections have non-ASCII names, one after each thousandth Sec. The edit erases the
        // one numbered 2000.
        if (s % 1000 == 0 && !(edits && s == 2000)) {
            t += QStringLiteral("[設定#%1]\r\nv=%1\r\n").arg(s);
        }
    }
    t += QStringLiteral("[k134x4d5r]\r\nk134x4d5r=1\r\nk462sljpym=2\r\nK134X4D5R=3\r\n");
    // The new y goes in before the blank line that closes the section.
    t += edits ? QStringLiteral("[K462SLJPYM]\r\nx=4\r\ny=6\r\n\r\n") : QStringLiteral("[K462SLJPYM]\r\nx=4\r\n\r\n");
    // SEC7 continues Sec7, so deleting k0 there also takes "k0=late". The new section Zed comes at
    // the very end.
    t += edits ? QStringLiteral("[SEC7]\r\nextra=5\r\n[Zed]\r\nz=1\r\n")
               : QStringLiteral("[SEC7]\r\nk0=late\r\nextra=5\r\n");
    return t;
}

TEST(PrivateProfileLargeFile, LookupsAndWritesFollowTheRulesOfASmallFile) {
    QTemporaryDir dir;
    const QString f = dir.filePath("large.ini");
    ASSERT_TRUE(writeBytes(f, utf16File(largeFileText(0))));
    const auto check = [](auto&& read, auto&& keys, bool edited) {
        // Steps of 7 keep the run short and pass over key5, which the edit changes and which is
        // checked on its own below.
        for (int i = 0; i < 100000; i += 7) {
            EXPECT_EQ(read("Big", QStringLiteral("KEY%1").arg(i)), QString::number(i));
        }
        EXPECT_EQ(read("big", "key5"), edited ? "five" : "5");
        EXPECT_EQ(read("Big", "K134x4d5r"), "a");
        EXPECT_EQ(read("Big", "k462sljpym"), "b");
        EXPECT_EQ(read("Sec19999", "k0"), "19999");
        EXPECT_EQ(read("sec3", "K0"), "3");
        EXPECT_EQ(read("Sec7", "k0"), edited ? "" : "7");
        EXPECT_EQ(keys("Sec7"), edited ? QStringList{"extra"} : (QStringList{"k0", "extra"}));
        EXPECT_EQ(keys("Sec3"), edited ? (QStringList{"k0", "n"}) : QStringList{"k0"});
        EXPECT_EQ(read("設定#1000", "V"), "1000");
        EXPECT_EQ(read("設定#2000", "v"), edited ? "" : "2000");
        EXPECT_EQ(read("K134X4D5R", "k134x4d5r"), "1");
        EXPECT_EQ(read("k134x4d5r", "K462SLJPYM"), "2");
        EXPECT_EQ(keys("k134x4d5r"), (QStringList{"k134x4d5r", "k462sljpym"}));
        EXPECT_EQ(read("k462sljpym", "x"), "4");
        // The section of equal hash, K134X4D5R, does hold this key. A lookup that compared hashes
        // and not names would return its value.
        EXPECT_EQ(read("k462sljpym", "k134x4d5r"), "");
        EXPECT_EQ(keys("K462SLJPYM"), edited ? (QStringList{"x", "y"}) : QStringList{"x"});
        EXPECT_EQ(read("Zed", "z"), edited ? "1" : "");
        EXPECT_EQ(read("Missing", "k0"), "");
    };
    PP::Batch b(f);
    check([&](const QString& s, const QString& k) { return b.readString(s, k, ""); },
          [&](const QString& s) { return b.sectionKeys(s); }, false);
    const QStringList names = b.sectionNames();
    // Big, the 20000 Sec sections, the 20 non-ASCII ones and the two with equal hashes. SEC7 is
    // not counted, since it belongs to Sec7.
    ASSERT_EQ(names.size(), 1 + 20000 + 20 + 2);
    EXPECT_EQ(names.mid(names.size() - 4), (QStringList{"Sec19998", "Sec19999", "k134x4d5r", "K462SLJPYM"}));
    EXPECT_EQ(names.indexOf("設定#19000"), names.indexOf("Sec19000") + 1);

    ASSERT_TRUE(b.writeString("Big", "key5", "five"));
    ASSERT_TRUE(b.writeString("Sec3", "n", "new"));
    ASSERT_TRUE(b.writeString("Zed", "z", "1"));
    ASSERT_TRUE(b.deleteKey("sec7", "K0"));
    ASSERT_TRUE(b.eraseSection("設定#2000"));
    ASSERT_TRUE(b.writeString("k462sljpym", "y", "6"));
    check([&](const QString& s, const QString& k) { return b.readString(s, k, ""); },
          [&](const QString& s) { return b.sectionKeys(s); }, true);
    ASSERT_TRUE(b.commit());
    // Compares the whole file, so a line moved or lost anywhere in it shows, beyond the names that
    // check looks up.
    EXPECT_EQ(utf16Text(f), largeFileText(1));
    check([&](const QString& s, const QString& k) { return PP::readString(f, s, k, ""); },
          [&](const QString& s) { return PP::sectionKeys(f, s); }, true);
    PP::flush(f);
    check([&](const QString& s, const QString& k) { return PP::readString(f, s, k, ""); },
          [&](const QString& s) { return PP::sectionKeys(f, s); }, true);
}

// Key names as they stand on their lines are found alike in a section read line by line and in
// one large enough to be indexed.
TEST(PrivateProfileLargeFile, KeyNamesAreMatchedAlikeInSmallAndLargeSections) {
    // Blanks and tabs around a name are dropped while the blank inside it stays. Both names of
    // equal hash are here too, in the reverse order of the large file.
    const QString lines = QStringLiteral("  Inner Blank \t= v1\r\n"
                                         "\tTab=v2\r\n"
                                         "設定Ａbc=v3\r\n"
                                         "設定x=v4\r\n"
                                         "dup=first\r\n"
                                         "DUP=second\r\n"
                                         "k462sljpym=c1\r\n"
                                         "k134x4d5r=c2\r\n");
    QString filler;
    // The same lines stand behind 100 other keys in the second section, which makes it large
    // enough for the index.
    for (int i = 0; i < 100; ++i) {
        filler += QStringLiteral("f%1=%1\r\n").arg(i);
    }
    QTemporaryDir dir;
    const QString f = dir.filePath("names.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[Small]\r\n" + lines + "[Large]\r\n" + filler + lines)));
    // The last two are mere beginnings of names that exist, "Inner Blank" and two others, and must
    // not match. A null value stands for the default.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"inner blank", "v1"}, {"TAB", "v2"},       {"設定ａBC", "v3"}, {"設定X", "v4"},  {"Dup", "first"},
                 {"K462SLJPYM", "c1"},  {"k134X4D5R", "c2"}, {"inner", nullptr}, {"設定", nullptr}};
    for (const char* section : {"Small", "Large"}) {
        for (const auto& c : cases) {
            EXPECT_EQ(PP::readString(f, section, QString::fromUtf8(c.key), "<d>"),
                      c.value ? QString::fromUtf8(c.value) : QStringLiteral("<d>"))
                << section << " " << c.key;
        }
    }
    // Past the 100 filler keys the large section must list the same names in the same order as the
    // small one.
    EXPECT_EQ(PP::sectionKeys(f, "Large").mid(100), PP::sectionKeys(f, "Small"));
    EXPECT_EQ(PP::sectionKeys(f, "Small"),
              (QStringList{"Inner Blank", "Tab", "設定Ａbc", "設定x", "dup", "k462sljpym", "k134x4d5r"}));
}

// A section of a dozen keys looked up again and again (a batch writing a whole set of values) is
// indexed after a few lookups: the keys are still found as line by line, the first of two equal
// names and the keys of a later header of the section included, and the keys a batch adds after
// that are found as well.
TEST(PrivateProfileBatch, ManyLookupsInOneSectionFindWhatAReadingLineByLineFinds) {
    QTemporaryDir dir;
    const QString f = dir.filePath("many.ini");
    ASSERT_TRUE(writeBytes(f, utf16File("[S]\r\nInner Blank = v1\r\n設定Ａbc=v2\r\ndup=first\r\nDUP=second\r\n"
                                        "k462sljpym=c1\r\nk134x4d5r=c2\r\nf0=0\r\nf1=1\r\nf2=2\r\nf3=3\r\n"
                                        "[Other]\r\ndup=other\r\n[s]\r\nlate=v3\r\n")));
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"inner blank", "v1"}, {"設定ａBC", "v2"}, {"Dup", "first"}, {"K462SLJPYM", "c1"},
                 {"k134X4D5R", "c2"},   {"F3", "3"},        {"LATE", "v3"},   {"missing", nullptr}};
    PP::Batch batch(f);
    // Eight lookups in one section, one of them for a name that is not there. The label tells in a
    // failure which pass it came from.
    const auto readAll = [&](const char* when) {
        for (const auto& c : cases) {
            EXPECT_EQ(batch.readString("S", QString::fromUtf8(c.key), "<d>"),
                      c.value ? QString::fromUtf8(c.value) : QStringLiteral("<d>"))
                << when << " " << c.key;
        }
    };
    readAll("unchanged");
    ASSERT_TRUE(batch.writeString("S", "f0", "changed"));
    readAll("changed");
    // Changes the first of the two dup lines; the second stays in the file as it was.
    ASSERT_TRUE(batch.writeString("S", "dup", "new"));
    ASSERT_TRUE(batch.writeString("S", "added", "a"));
    // Finds the key added just before, under another spelling, and changes its value. The file
    // ends up with one line, "added=b", in the first spelling.
    ASSERT_TRUE(batch.writeString("S", "ADDED", "b"));
    EXPECT_EQ(batch.readString("S", "Added", ""), "b");
    EXPECT_EQ(batch.readString("S", "f0", ""), "changed");
    EXPECT_EQ(batch.readString("Other", "dup", ""), "other");
    ASSERT_TRUE(batch.commit());
    // The added key goes to the end of the first [S] block, before [Other], and not behind late in
    // the second one.
    EXPECT_EQ(readBytes(f), utf16File("[S]\r\nInner Blank = v1\r\n設定Ａbc=v2\r\ndup=new\r\nDUP=second\r\n"
                                      "k462sljpym=c1\r\nk134x4d5r=c2\r\nf0=changed\r\nf1=1\r\nf2=2\r\nf3=3\r\n"
                                      "added=b\r\n[Other]\r\ndup=other\r\n[s]\r\nlate=v3\r\n"));
}

// A CP932 file that would read as UTF-8 once a section is removed turns UTF-16LE: its text reads
// as before.
TEST(PrivateProfileEncoding, Cp932ThatRemovalsLeaveValidUtf8TurnsUtf16) {
    QTemporaryDir dir;
    const QString f = dir.filePath("cp.ini");
    // The bytes of k are valid UTF-8 as well as CP932, but 0x82 cannot begin a UTF-8 character, so
    // the x line alone makes the file CP932. Without section B the rest would be taken for UTF-8
    // and k would read as different text.
    ASSERT_TRUE(writeBytes(f, QByteArray("[A]\r\nk=\xE5\x80\xA4\r\n[B]\r\nx=\x82\xA0\r\n")));
    ASSERT_EQ(PP::fileEncoding(f), PP::Encoding::Cp932);
    // Keeps the CP932 reading of k, which has to survive the change of encoding.
    const QString before = PP::readString(f, "A", "k", "");
    ASSERT_TRUE(PP::eraseSection(f, "B"));
    EXPECT_EQ(PP::fileEncoding(f), PP::Encoding::Utf16LE);
    EXPECT_EQ(PP::readString(f, "A", "k", ""), before);
    // After the flush the encoding is worked out from the file itself, so the mark must really be
    // on disk.
    PP::flush(f);
    EXPECT_EQ(PP::fileEncoding(f), PP::Encoding::Utf16LE);
    EXPECT_EQ(PP::readString(f, "A", "k", ""), before);
}
