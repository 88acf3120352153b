// The orvane-ini command-line tool, run as built.
#include "ini_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace initest;

namespace {

// Runs the orvane-ini binary as a child process and checks its exit codes, its output and the
// bytes it leaves on disk. tool() starts a new process for a call and hands back what it printed,
// so nothing but the INI file carries over from one call to the next, and the order of calls
// within a test matters. The tests build their file with set commands in a temporary directory,
// then compare what the tool reports with what stands in the file.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

ToolRun tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-ini"), args);
    ToolRun r;
    // A process that cannot start or runs past 30 seconds leaves the code at -1, which matches
    // none of the exit codes expected here.
    if (!p.waitForFinished(30000)) {
        return r;
    }
    // exitCode() has a meaning just after a normal exit, so a crash is mapped to -1 as well.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(OrvaneIniTool, EditsAndListsThroughTheService) {
    QTemporaryDir dir;
    const QString f = dir.filePath("t.ini");
    EXPECT_EQ(tool({f, "set", "記念日", "マーク", "\"△\""}).code, 0);
    EXPECT_EQ(tool({f, "set", "記念日", "メモ.Count", "2"}).code, 0);
    // The blanks reach the file as given; get strips them and prints "v".
    EXPECT_EQ(tool({f, "set", "Other", "k", "  v  "}).code, 0);
    EXPECT_EQ(readBytes(f), utf16File("[記念日]\r\nマーク=\"△\"\r\nメモ.Count=2\r\n[Other]\r\nk=  v  \r\n"));
    // Raw values: the service's own quote and blank removal, no value layer.
    EXPECT_EQ(tool({f, "get", "記念日", "マーク"}).out, "△\n");
    EXPECT_EQ(tool({f, "get", "OTHER", "K"}).out, "v\n");
    EXPECT_EQ(tool({f, "get", "Other", "none", "fallback"}).out, "fallback\n");
    // Without a default a missing key prints as an empty line.
    EXPECT_EQ(tool({f, "get", "Other", "none"}).out, "\n");
    EXPECT_EQ(tool({f, "keys", "記念日"}).out, "マーク\nメモ.Count\n");
    EXPECT_EQ(tool({f, "sections"}).out, "記念日\nOther\n");
    EXPECT_EQ(tool({f, "delete", "記念日", "マーク"}).code, 0);
    EXPECT_EQ(tool({f, "erase", "Other"}).code, 0);
    EXPECT_EQ(utf16Text(f), "[記念日]\r\nメモ.Count=2\r\n");
    // Missing file: defaults and empty lists, nothing created.
    const QString none = dir.filePath("none.ini");
    const ToolRun r = tool({none, "get", "S", "K", "d"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "d\n");
    EXPECT_EQ(tool({none, "sections"}).out, "");
    EXPECT_FALSE(QFile::exists(none));
}

TEST(OrvaneIniTool, UsageErrorsAndUnwritableFiles) {
    QTemporaryDir dir;
    const QString f = dir.filePath("t.ini");
    // In turn: no file, no command, get without a key, set without a value, an unknown command,
    // and an argument too many.
    const QStringList bad[] = {{}, {f}, {f, "get", "S"}, {f, "set", "S", "K"}, {f, "frobnicate"}, {f, "sections", "x"}};
    for (const QStringList& args : bad) {
        const ToolRun r = tool(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("usage: orvane-ini FILE get SECTION KEY [DEFAULT]")) << r.err.toStdString();
    }
    // The parent folder does not exist and is not created; the tool answers 2, apart from the 1 of
    // usage errors.
    const QString unwritable = dir.filePath("missing-folder/t.ini");
    for (const QStringList& args :
         {QStringList{unwritable, "set", "S", "K", "V"}, QStringList{unwritable, "erase", "S"}}) {
        const ToolRun r = tool(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains("cannot write " + unwritable)) << r.err.toStdString();
    }
    // A value that would split its line is refused, and the file stays as it was.
    ASSERT_EQ(tool({f, "set", "S", "K", "V"}).code, 0);
    const QByteArray before = readBytes(f);
    const ToolRun r = tool({f, "set", "S", "K", "x\n[Evil]\nk=v"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("line break"));
    EXPECT_EQ(readBytes(f), before);
}

} // namespace
