// The typed accessor: the exact lines it writes, what it reads back, its failures, file-name
// completion, fonts, lists, windows and the registry mode.
#include "storage/IniVx.h"

#include "platform/PrivateProfile.h"

#include "ini_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace initest;

namespace {

// Each test works on a file of its own in a fresh temporary folder, and the file doesn't exist
// until something writes it. Members are built in declaration order, so dir must come before path,
// which uses it. They are destroyed in reverse, so the accessor goes first, while the folder is
// still there to take anything it writes at its end.
class IniVxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new accessor starts with fnNone, which puts nothing around a string, so blanks at its
        // ends would not survive a read. The tests expect quoted lines unless they set another
        // fence.
        ini.SetFence(fnDoubleQuote);
        ini.SetFileName(path);
    }
    // Reads the file itself rather than asking the accessor, so writes still pending in a batch
    // don't show up here. The search ignores sections and returns the first match, and the match
    // is case-sensitive. The appended '=' stops "K" from matching a longer key such as "K2".
    QString line(const QString& key) const {
        for (const QString& l : utf16Text(path).split(QStringLiteral("\r\n"))) {
            if (l.startsWith(key + u'=')) {
                return l;
            }
        }
        // A null QString compares equal to "", so tests check that a key is absent by expecting
        // "". A key stored with no value still comes back as "K=", so the two cases stay distinct.
        return {};
    }
    // Replaces the whole file, so whatever earlier steps stored is gone. A failed ASSERT leaves
    // just this helper, and the calling test carries on.
    void store(const QString& text) { ASSERT_TRUE(writeBytes(path, utf16File(text))); }

    QTemporaryDir dir;
    QString path = dir.filePath("settings.ini");
    TIniVx ini;
};

// Returns the message of an EConvertError, or a fixed text when fn returns normally, so a missing
// exception shows up as a readable mismatch. Exceptions of other types pass through to the test.
template <class Fn> QString conversionMessage(Fn fn) {
    try {
        fn();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

TEST_F(IniVxTest, WritesTheMemoSectionLineForLine) {
    ini.WriteList("記念日", "メモ", {"first line", " indented"});
    ini.WriteStr("記念日", "マーク", "△");
    ini.WriteColor("記念日", "マーク色", clRed);
    // Comparing the bytes of the whole file pins the encoding, the line ends and the key order
    // along with the values. The count and the colour are written bare while strings get quotes,
    // which is what keeps the leading blank of " indented". clRed is 0x000000FF, so red sits in
    // the low byte.
    EXPECT_EQ(readBytes(path), utf16File("[記念日]\r\n"
                                         "メモ.Count=2\r\n"
                                         "メモ.0=\"first line\"\r\n"
                                         "メモ.1=\" indented\"\r\n"
                                         "マーク=\"△\"\r\n"
                                         "マーク色=0x000000FF\r\n"));
    QStringList memo;
    ini.ReadList("記念日", "メモ", memo);
    EXPECT_EQ(memo, (QStringList{"first line", " indented"}));
    EXPECT_EQ(ini.ReadStr("記念日", "マーク", ""), "△");
    EXPECT_EQ(ini.ReadColor("記念日", "マーク色", clBlack), clRed);
}

// The name becomes part of the generated test's name, so it must be unique and limited to letters
// and digits. The field line is the raw text expected in the file. readBack is kept apart from
// value because a string that carries its own quotes loses them on the way back.
struct StrCase {
    const char* name;
    QString value;
    QString line;
    QString readBack;
};

class StringValues : public IniVxTest, public ::testing::WithParamInterface<StrCase> {};

TEST_P(StringValues, WritesTheLineAndReadsBack) {
    const auto& c = GetParam();
    ini.WriteStr("S", "K", c.value);
    EXPECT_EQ(line("K"), c.line);
    EXPECT_EQ(ini.ReadStr("S", "K", "unused"), c.readBack);
}

// A line break is stored as six characters, with n for CR LF, l for a lone LF and r for a lone CR,
// so "a\r\nb" becomes a_?\?n_b between the quotes. In the Quoted case the value's own quotes end
// up inside the fence as ""q"", and reading removes both pairs, leaving q.
INSTANTIATE_TEST_SUITE_P(
    DoubleQuoteFence, StringValues,
    ::testing::Values(StrCase{"CrLf", "a\r\nb", "K=\"a_?\\?n_b\"", "a\r\nb"}, StrCase{"Empty", "", "K=\"\"", ""},
                      StrCase{"Quoted", "\"q\"", "K=\"\"q\"\"", "q"},
                      StrCase{"Blanks", "  both  ", "K=\"  both  \"", "  both  "},
                      // A lone CR or LF gets an escape of its own, so it neither splits the line
                      // nor comes back as a different break.
                      StrCase{"LoneLf", "a\nb", "K=\"a_?\\?l_b\"", "a\nb"},
                      StrCase{"LoneCr", "a\rb", "K=\"a_?\\?r_b\"", "a\rb"},
                      StrCase{"Mixed", "1\n2\r\n3\r", "K=\"1_?\\?l_2_?\\?n_3_?\\?r_\"", "1\n2\r\n3\r"},
                      StrCase{"Corner", "｢x｣", "K=\"｢x｣\"", "｢x｣"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniVxTest, FencesDecideWhatSurroundsAString) {
    struct Row {
        TIniVxFence fence;
        QString written;
        QString readBack;
    };
    // With fnNone the blanks reach the file but are trimmed on reading, so " v " comes back as
    // "v". The other three fences protect them. fnVer11Mode writes the same corner brackets as
    // fnParenthesis, and the two differ in what they accept on reading, which is checked next.
    const Row rows[] = {{fnDoubleQuote, "K=\" v \"", " v "},
                        {fnParenthesis, "K=｢ v ｣", " v "},
                        {fnVer11Mode, "K=｢ v ｣", " v "},
                        {fnNone, "K= v ", "v"}};
    for (const Row& r : rows) {
        ini.SetFence(r.fence);
        ini.WriteStr("S", "K", " v ");
        EXPECT_EQ(line("K"), r.written) << int(r.fence);
        EXPECT_EQ(ini.ReadStr("S", "K", ""), r.readBack) << int(r.fence);
    }
    // Which stored fences each reader removes.
    store("[S]\r\nq=\"\"x\"\"\r\nc=｢x｣\r\n");
    ini.SetFence(fnVer11Mode);
    EXPECT_EQ(ini.ReadStr("S", "q", ""), "x");
    EXPECT_EQ(ini.ReadStr("S", "c", ""), "x");
    ini.SetFence(fnParenthesis);
    // One pair of quotes has already gone before the fence is looked at, so the stored ""x""
    // arrives as "x" in quotes. fnVer11Mode strips that remaining pair too, while fnParenthesis
    // takes off corner brackets and leaves quotes alone.
    EXPECT_EQ(ini.ReadStr("S", "q", ""), "\"x\"");
    EXPECT_EQ(ini.ReadStr("S", "c", ""), "x");
    ini.SetFence(fnNone);
    EXPECT_EQ(ini.ReadStr("S", "c", ""), "｢x｣");
    // The default goes through the same steps as stored text. Its trailing blank is trimmed, and
    // its brackets stay because fnNone removes no fence.
    EXPECT_EQ(ini.ReadStr("S", "missing", "｢d｣ "), "｢d｣");
    EXPECT_FALSE(ini.Ver11Flg);
}

TEST_F(IniVxTest, TypedReadsOfStoredText) {
    store("[S]\r\n"
          "empty=\r\n"
          "hex=0x1F\r\n"
          "dec=255\r\n"
          "sys=0xFF00000D\r\n"
          "minus=-5\r\n"
          "hexint=0x10\r\n"
          "dollar=$FFFFFFFF\r\n"
          "junk=12abc\r\n"
          "big=2147483648\r\n"
          "two=2\r\n"
          "float=1.5E3\r\n"
          "typed=x_?\\?n_y\r\n");
    EXPECT_EQ(ini.ReadStr("S", "missing", "$$$Def$$$"), "$$$Def$$$");
    // A key that is present but empty counts as a value for strings, so the default "d" is not
    // used. ReadInt treats the same key as unusable and returns its default, 7.
    EXPECT_EQ(ini.ReadStr("S", "empty", "d"), "");
    EXPECT_EQ(ini.ReadStr("S", "typed", ""), "x\r\ny");
    // Escapes in the default are decoded as well, so a default holding such a sequence comes back
    // with a real line break.
    EXPECT_EQ(ini.ReadStr("S", "missing", "a_?\\?n_b"), "a\r\nb");
    EXPECT_EQ(ini.ReadInt("S", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInt("S", "minus", 0), -5);
    EXPECT_EQ(ini.ReadInt("S", "hexint", 0), 16);
    // The eight hex digits fill all 32 bits, and the result is taken as signed, giving -1. The
    // decimal 2147483648 below is one past the largest int and falls back to the default instead
    // of wrapping.
    EXPECT_EQ(ini.ReadInt("S", "dollar", 0), -1);
    EXPECT_EQ(ini.ReadInt("S", "junk", 9), 9);
    EXPECT_EQ(ini.ReadInt("S", "big", 9), 9);
    EXPECT_EQ(ini.ReadInt("None", "x", 4), 4);
    // A stored number other than 0 or 1 still reads as true. Text that is no integer, such as
    // 12abc, leaves the caller's default in place.
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_TRUE(ini.ReadBool("S", "junk", true));
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
    EXPECT_EQ(int(ini.ReadColor("S", "hex", 0)), 31);
    // Colour reads skip the first two characters without looking at them and take the rest as hex.
    // "255" therefore becomes "5", and "0x1F" becomes 1F, or 31. 0xFF00000D has its top bit set,
    // so as an int it is 0xFF00000D - 2^32 = -16777203.
    EXPECT_EQ(int(ini.ReadColor("S", "dec", 0)), 5);
    EXPECT_EQ(int(ini.ReadColor("S", "sys", 0)), -16777203);
    EXPECT_EQ(ini.ReadColor("S", "missing", clNone), clNone);
    EXPECT_EQ(ini.ReadHex("S", "missing", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "float", 0), 1500.0);
    EXPECT_TRUE(ini.Check("S", "hex"));
    // Check asks for a key with some text in it, so an empty value counts the same as a missing
    // key.
    EXPECT_FALSE(ini.Check("S", "empty"));
    EXPECT_FALSE(ini.Check("S", "missing"));
}

// The limit is 262143 characters, one less than 2^18. The 300000-character value is cut to that
// length without an error, and a value of exactly that length comes back whole, which pins the
// boundary from both sides.
TEST_F(IniVxTest, LongValuesAreCutAtTheReadBuffer) {
    store(QStringLiteral("[S]\r\nlong=") + QString(300000, u'x') + QStringLiteral("\r\nexact=") +
          QString(TIniReg::MaxValueLength, u'y') + QStringLiteral("\r\n"));
    EXPECT_EQ(ini.ReadStr("S", "long", "").size(), 262143);
    EXPECT_EQ(ini.ReadStr("S", "exact", ""), QString(262143, u'y'));
}

TEST_F(IniVxTest, MalformedColoursAndFloatsFailWithTheTextShown) {
    store("[S]\r\nempty=\r\nbad=0xZZ\r\nshort=0x\r\nword=rex\r\nf=1,5\r\n");
    // Unlike ReadInt, these reads raise on bad text instead of returning the default. The message
    // shows the text after the first two characters have been replaced by '$', so "0xZZ" is
    // reported as $ZZ, "rex" as $x, and both "" and "0x" as a bare $.
    EXPECT_EQ(conversionMessage([&] { ini.ReadColor("S", "empty", 0); }), "'$' は整数ではありません");
    EXPECT_EQ(conversionMessage([&] { ini.ReadHex("S", "bad", 0); }), "'$ZZ' は整数ではありません");
    EXPECT_EQ(conversionMessage([&] { ini.ReadColor("S", "short", 0); }), "'$' は整数ではありません");
    EXPECT_EQ(conversionMessage([&] { ini.ReadColor("S", "word", 0); }), "'$x' は整数ではありません");
    EXPECT_EQ(conversionMessage([&] { ini.ReadFloat("S", "f", 0); }), "'1,5' は浮動小数点数ではありません");
    EXPECT_EQ(conversionMessage([&] { ini.ReadDateTime("S", "empty", 0); }), "'' は浮動小数点数ではありません");
    // The same failure can be caught as std::runtime_error by code that doesn't know
    // EConvertError, and what() carries the same message.
    try {
        ini.ReadColor("S", "bad", 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'$ZZ' は整数ではありません");
    }
}

TEST_F(IniVxTest, NumbersColoursAndFloatsRoundTrip) {
    ini.WriteInt("S", "K", -5);
    EXPECT_EQ(line("K"), "K=-5");
    ini.WriteColor("S", "C", TColor(-1));
    EXPECT_EQ(line("C"), "C=0xFFFFFFFF");
    EXPECT_EQ(int(ini.ReadColor("S", "C", 0)), -1);
    ini.WriteBool("S", "B", true);
    EXPECT_EQ(line("B"), "B=1");
    ini.WriteHex("S", "H", 0x1FFFFFFF);
    EXPECT_EQ(line("H"), "H=0x1FFFFFFF");

    // Floats are written with at most 15 significant digits, so 1/3 stops after fifteen 3s. Very
    // large and very small values switch to an exponent with a capital E and no plus sign: 1e-7
    // does, while 0.00001 is still written out in full.
    const struct {
        double value;
        const char* text;
    } floats[] = {{1.5, "1.5"},         {-0.25, "-0.25"}, {1e20, "1E20"},         {1.0 / 3, "0.333333333333333"},
                  {0.00001, "0.00001"}, {1e-7, "1E-7"},   {45000.75, "45000.75"}, {0, "0"}};
    for (const auto& f : floats) {
        ini.WriteFloat("F", "v", f.value);
        EXPECT_EQ(line("v"), QStringLiteral("v=") + f.text);
        // The tolerance is relative, because the 15-digit text can't restore every bit of the
        // double. For 0 it is also 0, so that value must come back exactly. The default 99 would
        // expose a lookup that missed the key.
        EXPECT_NEAR(ini.ReadFloat("F", "v", 99), f.value, std::fabs(f.value) * 1e-14);
    }
    // A missing key gives the default as its 15-digit text parses back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "missing", 2.0 / 3), 0.666666666666667);
    // A date-time is stored as a plain float of days, with the time of day as the fraction. 3 May
    // 2024 is day 45415 and noon adds 0.5, giving the text 45415.5.
    const TDateTime when = EncodeDate(2024, 5, 3) + EncodeTime(12, 0, 0, 0);
    ini.WriteDateTime("F", "when", when);
    EXPECT_EQ(line("when"), "when=45415.5");
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("F", "when", 0), when);
}

TEST_F(IniVxTest, ListsKeepTheirLengthOrFollowTheCount) {
    QStringList list{"one", "two"};
    ini.ReadList("L", "M", list); // no file at all
    EXPECT_EQ(list, (QStringList{"one", "two"}));
    store("[L]\r\nM.1=\"second\"\r\nZ.Count=0\r\nZ.0=stale\r\n");
    // Without M.Count the list keeps its two entries. M.0 isn't stored, so "one" stays, while M.1
    // replaces "two". A stored count of 0 works the other way in the next read: it empties the
    // list even though Z.0 exists.
    ini.ReadList("L", "M", list); // no count: entries re-read with their own text as default
    EXPECT_EQ(list, (QStringList{"one", "second"}));
    ini.ReadList("L", "Z", list);
    EXPECT_TRUE(list.isEmpty());

    ini.WriteList("L", "W", {"a", "b", "c", "d", "e"});
    ini.WriteList("L", "W", {"x", "y", "z"});
    EXPECT_EQ(line("W.Count"), "W.Count=3");
    EXPECT_EQ(line("W.4"), "W.4=\"e\""); // stale entries stay in the file
    list.clear();
    ini.ReadList("L", "W", list);
    EXPECT_EQ(list, (QStringList{"x", "y", "z"}));

    // A damaged count cannot make a list larger than the keys that exist.
    store("[L]\r\nM.Count=2000000000\r\nM.0=\"only\"\r\n");
    list.clear();
    ini.ReadList("L", "M", list);
    // The section holds two keys, M.Count and M.0, so 2 is the bound when the list may not outgrow
    // the stored keys. Without such a bound the stored count would ask for two billion entries.
    EXPECT_LE(list.size(), 2);
    EXPECT_EQ(list.value(0), "only");
}

TEST_F(IniVxTest, FontsWriteFiveKeysAndPreferTheHeight) {
    TFont f;
    f.Name = "ＭＳ Ｐ明朝";
    // A size in points becomes a negative height through the font's pixels per inch: 10 * 96 / 72
    // = 13.33, stored as -13. The face name is written without quotes even under the double-quote
    // fence, though the rows below show that a quoted name is read too.
    f.setSize(10);
    f.Style = fsBold;
    f.Color = clWhite;
    ini.WriteFont("S", "K", f);
    EXPECT_EQ(utf16Text(path),
              "[S]\r\nK.Name=ＭＳ Ｐ明朝\r\nK.Size=10\r\nK.Height=-13\r\nK.Style=1\r\nK.Color=0x00FFFFFF\r\n");
    TFont back;
    ini.ReadFont("S", "K", back);
    EXPECT_EQ(back, f);

    struct Row {
        const char* stored;
        int height;
    };
    // A usable height wins over the size, so -20 beats 30. A height that is out of range or
    // unreadable is passed over and the size is used, 9 points giving -12 at 96 pixels per inch.
    // With neither stored, the font keeps its own -11.
    const Row rows[] = {{"K.Height=-20\r\nK.Size=30\r\n", -20},
                        {"K.Size=30\r\n", -40},
                        {"K.Height=-999999\r\nK.Size=9\r\n", -12},
                        {"K.Height=junk\r\nK.Size=9\r\n", -12},
                        {"", -11}};
    for (const Row& r : rows) {
        store(QStringLiteral("[S]\r\nK.Name=\"Quoted Face\"\r\n") + r.stored);
        TFont g; // Tahoma, -11
        g.Charset = SHIFTJIS_CHARSET;
        ini.ReadFont("S", "K", g);
        EXPECT_EQ(g.Height, r.height) << r.stored;
        EXPECT_EQ(g.Name, "Quoted Face");
        EXPECT_EQ(g.Charset, DEFAULT_CHARSET); // not stored: a fresh font's
    }
    // Size conversion uses the target font's pixels per inch.
    store("[S]\r\nK.Size=12\r\n");
    TFont hi;
    hi.PixelsPerInch = 144;
    ini.ReadFont("S", "K", hi);
    EXPECT_EQ(hi.Height, -24);
    // Nothing stored: the font keeps what it had.
    TFont keep;
    keep.Name = "Keep";
    keep.Height = -17;
    keep.Style = fsItalic | fsUnderline;
    keep.Color = clNavy;
    const TFont copy = keep;
    ini.ReadFont("Nothing", "K", keep);
    EXPECT_EQ(keep, copy);
}

TEST_F(IniVxTest, WindowsStoreTheirPlacement) {
    QWidget w;
    w.setGeometry(40, 50, 300, 200);
    ini.WriteWinPos("W", "Main", &w);
    ini.WriteWinSize("W", "Main", &w);
    ini.WriteWin("W", "Full", &w);
    QStringList keys;
    ini.ReadSection("W", keys);
    EXPECT_EQ(keys, (QStringList{"Main.X", "Main.Y", "Main.XSize", "Main.YSize", "Full.Flags", "Full.Show", "Full.MaxX",
                                 "Full.MaxY", "Full.X", "Full.Y", "Full.XSize", "Full.YSize"}));
    // The window starts at x = 40 and is 300 wide, so the stored value is 40 + 300 = 340. ReadWin
    // has to undo this by subtracting the stored X, or the window would grow by its offset each
    // time it is restored.
    EXPECT_EQ(line("Full.XSize"), "Full.XSize=340"); // the right edge, not the width
    QWidget a;
    a.setGeometry(0, 0, 10, 10);
    ini.ReadWinPos("W", "Main", &a);
    ini.ReadWinSize("W", "Main", &a);
    EXPECT_EQ(a.geometry(), QRect(40, 50, 300, 200));
    QWidget b;
    ini.ReadWin("W", "Full", &b);
    EXPECT_EQ(b.geometry(), QRect(40, 50, 300, 200));
    QWidget c;
    c.setGeometry(1, 2, 3, 4);
    ini.ReadWin("W", "Missing", &c);
    EXPECT_EQ(c.geometry(), QRect(1, 2, 3, 4));
}

TEST_F(IniVxTest, SectionsKeysAndMatchingIgnoreCase) {
    ini.WriteStr("Sec", "Key", "v");
    ini.WriteInt("sec", "Other", 2);
    EXPECT_EQ(ini.ReadStr("SEC", "KEY", ""), "v");
    QStringList values;
    ini.ReadSectionValues("SEC", values);
    EXPECT_EQ(values, (QStringList{"Key=v", "Other=2"})); // the service's text: quotes gone
    ini.DeleteKey("SEC", "key");
    // Deleting a key that has already gone, or one from a section that never existed, is silently
    // accepted. Erasing a missing section below behaves the same way.
    ini.DeleteKey("SEC", "key");
    ini.DeleteKey("None", "key");
    EXPECT_EQ(ini.ReadStr("Sec", "Key", "d"), "d");
    ini.EraseSection("sec");
    ini.EraseSection("sec");
    // The leftover entry shows that ReadSection clears the caller's list first, even when the
    // section no longer exists.
    values << "stale";
    ini.ReadSection("Sec", values);
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(IniVxTest, RefusedWritesRaiseWithTheCompletedPath) {
    const QString missing = dir.filePath("no-folder/x.ini");
    ini.SetFileName(missing);
    // Each kind of write is tried separately, including the list and the font, which store several
    // keys in one call. They must all raise the same exception with the full path in its message.
    const std::function<void()> writers[] = {
        [&] { ini.WriteStr("S", "K", "v"); },     [&] { ini.WriteInt("S", "K", 1); },
        [&] { ini.WriteBool("S", "K", true); },   [&] { ini.WriteColor("S", "K", clRed); },
        [&] { ini.WriteFloat("S", "K", 1); },     [&] { ini.WriteList("S", "K", {"a"}); },
        [&] { ini.WriteFont("S", "K", TFont()); }};
    for (const auto& w : writers) {
        try {
            w();
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), missing + " に書き込めません");
        }
    }
    ini.DeleteKey("S", "K"); // ignored

    // Read-only file: erasing raises, deleting is ignored, nothing changes.
    ini.SetFileName(path);
    ini.WriteStr("S", "K", "v");
    const QByteArray before = readBytes(path);
    // The folder stays writable, so the refusal has to come from the file's own mode. Comparing
    // the bytes afterwards shows that a refused write leaves no partial change behind.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_THROW(ini.EraseSection("S"), EIniFileException);
    EXPECT_THROW(ini.WriteStr("S", "K", "new"), EIniFileException);
    EXPECT_NO_THROW(ini.DeleteKey("S", "K"));
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(ini.ReadStr("S", "K", ""), "v");
}

TEST_F(IniVxTest, BatchesNestAndTheOutermostWritesOnce) {
    ini.WriteStr("S", "keep", "1");
    // The counter keeps running across tests, so expectations are written as differences from this
    // reading. It is taken after the first write so that the replace made by that write isn't
    // counted.
    const quint64 replaces = PrivateProfile::replaceCount();
    {
        TIniVx::Batch outer(ini);
        ini.WriteInt("S", "a", 1);
        {
            TIniVx::Batch inner(ini);
            ini.WriteFont("F", "f", TFont());
            ini.WriteList("L", "l", {"x", "y"});
        } // the inner scope ends without writing
        EXPECT_EQ(PrivateProfile::replaceCount(), replaces);
        EXPECT_EQ(line("a"), "");
        // Reads inside see the pending writes.
        EXPECT_EQ(ini.ReadInt("S", "a", 0), 1);
        QStringList l;
        ini.ReadList("L", "l", l);
        EXPECT_EQ(l, (QStringList{"x", "y"}));
        QStringList keys;
        ini.ReadSection("F", keys);
        EXPECT_EQ(keys.size(), 5);
        ini.DeleteKey("S", "keep");
        // A pending removal is visible to reads just as pending values are, although the key is
        // still in the file until the outer scope ends.
        EXPECT_EQ(ini.ReadStr("S", "keep", "gone"), "gone");
    }
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 1);
    EXPECT_EQ(line("a"), "a=1");
    EXPECT_EQ(line("keep"), "");
    EXPECT_EQ(line("l.1"), "l.1=\"y\"");
    // Outside a batch a font is one replace too, and writing it again changes nothing.
    TFont font;
    font.Name = "IPAGothic";
    ini.WriteFont("F", "g", font);
    ini.WriteFont("F", "g", font);
    ini.WriteInt("S", "a", 1);
    // The batch accounts for the first replace and the new font for the second. Writing the same
    // font again, and a=1 over a=1, leave the content as it was and cost none.
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 2);
}

// A held batch stays off the file (reads see it) until the next write, the next batch,
// CommitHeld or the end of the object, each of which writes it with one replace.
TEST_F(IniVxTest, AHeldBatchIsWrittenWithWhateverComesNext) {
    // Each action must flush the held key together with its own change in a single replace. The
    // removal names a key that doesn't exist, so it has nothing of its own to write, yet it still
    // has to bring the held value to the file.
    const std::vector<std::pair<const char*, std::function<void(TIniVx&)>>> nexts = {
        {"a write", [](TIniVx& i) { i.WriteInt("S", "next", 2); }},
        {"a font (its own batch)", [](TIniVx& i) { i.WriteFont("F", "f", TFont()); }},
        {"a removal", [](TIniVx& i) { i.DeleteKey("S", "absent"); }},
        {"CommitHeld", [](TIniVx& i) { i.CommitHeld(); }},
    };
    for (const auto& [name, next] : nexts) {
        SCOPED_TRACE(name);
        // Every round starts without a file, so its existence afterwards tells whether the held
        // write has reached the disk. The previous round ended with nothing held.
        QFile::remove(path);
        const quint64 replaces = PrivateProfile::replaceCount();
        {
            TIniVx::Batch batch(ini);
            ini.WriteInt("S", "held", 1);
            batch.Hold();
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(ini.ReadInt("S", "held", 0), 1);
        next(ini);
        EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 1);
        EXPECT_EQ(line("held"), "held=1");
        ini.CommitHeld(); // nothing left
        EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 1);
    }
    // Held by an inner scope: nothing is held, the outer scope writes it.
    QFile::remove(path);
    {
        TIniVx::Batch outer(ini);
        {
            TIniVx::Batch inner(ini);
            ini.WriteInt("S", "inner", 1);
            inner.Hold();
        }
        ini.WriteInt("S", "outer", 1);
    }
    EXPECT_EQ(line("inner"), "inner=1");
    EXPECT_EQ(line("outer"), "outer=1");
    // The end of the object writes what it still holds.
    QFile::remove(path);
    {
        TIniVx other;
        other.SetFileName(path);
        // The batch is declared after the accessor and so is destroyed before it. The scope ends
        // with the write held, and the accessor's own destruction then puts it in the file.
        TIniVx::Batch batch(other);
        other.WriteInt("S", "last", 3);
        batch.Hold();
    }
    EXPECT_EQ(line("last"), "last=3");
}

TEST_F(IniVxTest, ARefusedBatchRaisesAndAnExceptionInsideStillKeepsTheWrites) {
    const QString missing = dir.filePath("no-folder/x.ini");
    ini.SetFileName(missing);
    try {
        TIniVx::Batch batch(ini);
        ini.WriteInt("S", "K", 1);
        ini.WriteStr("S", "L", "v"); // pending: nothing is refused before the commit
        // The commit is made explicitly inside the try so that the refusal arrives here as an
        // exception. The two writes above raise nothing, because they don't touch the file.
        batch.Commit();
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), missing + " に書き込めません");
    }
    EXPECT_FALSE(ini.InBatch());

    // Leaving a batch by another exception writes what was written before it, as single writes
    // would have, and lets that exception through.
    ini.SetFileName(path);
    // The read sees the pending text "0x", which has no digits after its first two characters, and
    // raises. The batch is then left by stack unwinding, and the key written earlier must still
    // reach the file.
    EXPECT_THROW(
        {
            TIniVx::Batch batch(ini);
            ini.WriteInt("S", "before", 1);
            ini.WriteStr("S", "bad", "0x");
            ini.ReadColor("S", "bad", clRed); // raises EConvertError
        },
        EConvertError);
    EXPECT_EQ(line("before"), "before=1");
    EXPECT_FALSE(ini.InBatch());

    // Re-pointing the accessor inside a batch writes the pending keys to the file they belong to.
    {
        TIniVx::Batch batch(ini);
        ini.WriteInt("S", "first", 1);
        ini.SetFileName(dir.filePath("other.ini"));
        ini.WriteInt("S", "second", 2);
    }
    EXPECT_EQ(line("first"), "first=1");
    EXPECT_EQ(PrivateProfile::readString(dir.filePath("other.ini"), "S", "second", ""), "2");
}

TEST(IniVxFileName, CompletionDefaultsAndLoaded) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    TIniVx ini;
    EXPECT_EQ(ini.DefaultDir(), ddApplication);
    EXPECT_EQ(ini.Fence(), fnNone);
    EXPECT_EQ(ini.Mode(), ivmIni);
    EXPECT_EQ(ini.RegRootKey(), ivrHKEY_CURRENT_USER);
    EXPECT_TRUE(ini.Ver11Flg);
    // With no name set, Loaded picks one in the program's folder with the extension .INI. It acts
    // only on an empty name, so a second call, or a call after SetFileName, leaves the name alone.
    ini.Loaded();
    EXPECT_EQ(ini.FileName(), exeDir + "/unit_test_IniVx.INI");
    EXPECT_EQ(ini.CompletedFileName(), ini.FileName());
    ini.Loaded(); // a name is set: nothing changes
    EXPECT_EQ(ini.FileName(), exeDir + "/unit_test_IniVx.INI");

    ini.SetFileName("bare.ini");
    EXPECT_EQ(ini.FileName(), "bare.ini");
    // FileName returns the text exactly as assigned, and the folder is added only in the completed
    // name. It follows the current DefaultDir, so switching to ddNone gives the bare name again.
    // An absolute path is the same under either setting.
    EXPECT_EQ(ini.CompletedFileName(), exeDir + "/bare.ini");
    EXPECT_FALSE(QFileInfo::exists(exeDir + "/bare.ini")); // assigning touches no file
    ini.SetDefaultDir(ddNone);
    EXPECT_EQ(ini.CompletedFileName(), "bare.ini");
    ini.SetFileName("/some/where/x.ini");
    EXPECT_EQ(ini.CompletedFileName(), "/some/where/x.ini");
    ini.SetDefaultDir(ddApplication);
    EXPECT_EQ(ini.CompletedFileName(), "/some/where/x.ini");
}

TEST(IniVxFileName, NoFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    QTemporaryDir dir;
    TIniVx ini;
    ini.SetFence(fnDoubleQuote);
    ini.SetFileName(dir.filePath("fresh.ini"));
    EXPECT_EQ(ini.ReadStr("S", "K", "$$$Def$$$"), "$$$Def$$$");
    EXPECT_EQ(ini.ReadInt("S", "K", 3), 3);
    EXPECT_EQ(ini.ReadColor("S", "K", clNone), clNone);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", 2.5), 2.5);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fresh.ini")));
    ini.WriteInt("S", "K", 1);
    EXPECT_EQ(PrivateProfile::fileEncoding(dir.filePath("fresh.ini")), PrivateProfile::Encoding::Utf16LE);
    EXPECT_EQ(ini.ReadInt("S", "K", 3), 1);
}

TEST(IniVxRegistry, StoresUnderRootKeyAndSection) {
    QTemporaryDir dir;
    // Points the native per-user settings at the temporary folder, so the test doesn't touch the
    // real ones. The setting is process-wide and must be made before the store is opened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    TIniVx ini;
    ini.SetFence(fnDoubleQuote);
    ini.SetRegRootKey(ivrHKEY_LOCAL_MACHINE); // recorded while in file mode, used after the switch
    ini.SetMode(ivmReg);
    ini.SetRegKey("Software\\Test");
    ini.WriteStr("Sec", "Name", "a\r\nb");
    ini.WriteInt("Sec", "Count", 42);
    ini.WriteColor("Sec", "Color", clRed);
    EXPECT_EQ(ini.ReadStr("Sec", "Name", ""), "a\r\nb");
    EXPECT_EQ(ini.ReadInt("Sec", "Count", 0), 42);
    EXPECT_EQ(ini.ReadColor("Sec", "Color", 0), clRed);
    EXPECT_EQ(ini.ReadStr("Sec", "Missing", "dflt"), "dflt");
    QStringList names;
    ini.ReadSection("Sec", names);
    // The order in which the registry mode lists its names isn't something to rely on, unlike the
    // file mode tests above, which compare keys in the order they were written.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Color", "Count", "Name"}));
    {
        // Opens the underlying store directly to check the layout. The root key is the top group,
        // the backslashes of the registry path become nested groups, and the section comes last
        // before the value's name.
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "registry");
        EXPECT_EQ(raw.value("HKEY_LOCAL_MACHINE/Software/Test/Sec/Count").toInt(), 42);
    }
    ini.DeleteKey("Sec", "Count");
    EXPECT_EQ(ini.ReadInt("Sec", "Count", -1), -1);
    ini.EraseSection("Sec");
    ini.ReadSection("Sec", names);
    EXPECT_TRUE(names.isEmpty());
    ini.SetMode(ivmIni);
    EXPECT_EQ(ini.Mode(), ivmIni);
}

} // namespace
