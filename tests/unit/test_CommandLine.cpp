// The command-line conventions: the parser itself, then the three installed programs run as
// separate processes.
#include "platform/CommandLine.h"
#include "platform/Version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    QStringList args;
    CommandLineAction action;
    QStringList operands;
    QStringList passed;
    QString unknown;
    // Tells an option whose value is missing from one that is not known, since both have the
    // action Unknown.
    bool valueMissing = false;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, DecidesTheActionAndSplitsTheArguments) {
    const ParseCase& c = GetParam();
    // QtOptionArity lets -display take the next word as its value while -reverse takes none. Both
    // end up in passed, in the order given.
    const CommandLine cl = ParseCommandLine(c.args, QtOptionArity);
    EXPECT_EQ(cl.action, c.action);
    EXPECT_EQ(cl.operands, c.operands);
    EXPECT_EQ(cl.passed, c.passed);
    EXPECT_EQ(cl.unknownOption, c.unknown);
    EXPECT_EQ(cl.valueMissing, c.valueMissing);
}

using A = CommandLineAction;
// The first deciding option wins: --version before --bogus is Version, and -x before --version is
// Unknown. Options end at the first operand or at a double dash, which is itself dropped, so a
// --help after either is an operand. -5 and a lone dash are operands although they start like
// options.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"Nothing", {}, A::Run, {}, {}, {}},
        ParseCase{"Operands", {"f.ini", "get", "-x"}, A::Run, {"f.ini", "get", "-x"}, {}, {}},
        ParseCase{"Help", {"--help"}, A::Help, {}, {}, {}},
        ParseCase{"ShortHelpAfterQtOption", {"-platform", "xcb", "-h"}, A::Help, {}, {"-platform", "xcb"}, {}},
        ParseCase{"Version", {"--version", "--bogus"}, A::Version, {}, {}, {}},
        ParseCase{"UnknownLong", {"--bogus"}, A::Unknown, {}, {}, "--bogus"},
        ParseCase{"UnknownShort", {"-x", "--version"}, A::Unknown, {}, {}, "-x"},
        ParseCase{"QtOptionsWithValuesAndFlags",
                  {"-display", ":3", "--style", "Fusion", "-reverse", "op"},
                  A::Run,
                  {"op"},
                  {"-display", ":3", "--style", "Fusion", "-reverse"},
                  {}},
        ParseCase{"QtOptionWithoutItsValue", {"-display"}, A::Unknown, {}, {}, "-display", true},
        ParseCase{"DoubleDashEndsOptions", {"--", "--help", "-x"}, A::Run, {"--help", "-x"}, {}, {}},
        ParseCase{"NegativeNumberAndStdinAreOperands", {"-5", "-"}, A::Run, {"-5", "-"}, {}, {}},
        ParseCase{"HelpAfterAnOperandIsAnOperand", {"2020", "--help"}, A::Run, {"2020", "--help"}, {}, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST(CommandLine, ComplaintNamesTheOption) {
    EXPECT_EQ(CommandLineComplaint(ParseCommandLine({"--bogus"})), "unknown option --bogus");
    // The action is Unknown in both cases; the missing value is what changes the wording.
    EXPECT_EQ(CommandLineComplaint(ParseCommandLine({"-display"}, QtOptionArity)), "option -display needs a value");
    EXPECT_EQ(VersionLine("orvane"), QString("orvane ") + QLatin1String(kOrvaneVersionNumber));
}

struct ProgramRun {
    // The exit code, or -1 when the program crashed, which matches none of the codes the tests
    // expect.
    int code;
    QString out;
    QString err;
};

// Runs a program with no display at all: it may not need one for what is asked.
ProgramRun runWithoutDisplay(const QString& program, const QStringList& args, const QProcessEnvironment& extra = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The extra variables go in before the display ones are removed, so they cannot bring a
    // display back. Setting xcb replaces the offscreen platform that the test's own main puts in
    // the environment, under which a needless attempt to open a display would go unnoticed.
    env.insert(extra);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANE_BIN_DIR "/") + program, args);
    // A program that hangs fails here after 30 seconds instead of holding up the whole run.
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// What was asked for goes to standard output with code 0 and leaves standard error empty. A
// refusal does the reverse: code 2, nothing on standard output, and the complaint followed by the
// usage on standard error.
TEST(CommandLine, EveryProgramTakesHelpAndVersionAndRefusesUnknownOptions) {
    for (const QString program : {"orvane", "orvane-ini", "orvane-holidays"}) {
        SCOPED_TRACE(program.toStdString());
        const ProgramRun version = runWithoutDisplay(program, {"--version"});
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, program + " " + kOrvaneVersionNumber + "\n");
        EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();

        const ProgramRun help = runWithoutDisplay(program, {"--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith("usage: " + program + " ")) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

        const ProgramRun bogus = runWithoutDisplay(program, {"--bogus"});
        EXPECT_EQ(bogus.code, 2);
        EXPECT_TRUE(bogus.out.isEmpty());
        EXPECT_TRUE(bogus.err.startsWith(program + ": unknown option --bogus\nusage: " + program + " "))
            << bogus.err.toStdString();
    }
}

TEST(CommandLine, TheWindowProgramTakesNoOperands) {
    // The parser accepts memo.ini as an operand, so it is the program that refuses it, with the
    // same code 2 as for an unknown option.
    const ProgramRun r = runWithoutDisplay("orvane", {"memo.ini"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith("orvane: unexpected argument memo.ini\nusage: orvane ")) << r.err.toStdString();
}

TEST(CommandLine, ARootStartForAnUnknownUserEndsWithAMessageBeforeAnyDisplay) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the hand-over is taken by root processes only";
    }
    QProcessEnvironment extra;
    // The test relies on no account having this uid. It is larger than a signed 32-bit integer can
    // hold but fits an unsigned one, and the message has to show it unchanged.
    extra.insert("SUDO_UID", "3999999999");
    const ProgramRun r = runWithoutDisplay("orvane", {}, extra);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("orvane: cannot start again as the user who asked for it (uid 3999999999): "))
        << r.err.toStdString();
    // With xcb requested and no display set, a program that had gone on to create its QApplication
    // would complain about the display, so a message without that word shows that it stopped
    // earlier.
    EXPECT_FALSE(r.err.contains("display", Qt::CaseInsensitive)) << r.err.toStdString();
}

} // namespace
