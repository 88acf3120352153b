/*
 * Tests the choices made while the program starts: which instance number it takes, where its data
 * lies, whether it must start again as another user, and whether a session bus can be reached. The
 * functions get their surroundings as arguments, namely a scripted desktop, a process environment
 * built in the test and a callback that says which files exist. The three table tests fill the
 * environment from "NAME=value" strings before the call. The instance tests change the desktop
 * between calls and ask again, so the order of their steps matters.
 */
#include "edge/StartupDecisions.h"

#include "FakeWindowService.h"
#include "widgets/FindControl.h"

#include <gtest/gtest.h>

namespace {

// Our own window carries the main window class too, so its id is passed along to keep it from
// being counted as another instance.
constexpr WindowId kOwn = 0x500001;

// Holds a desktop with one foreign window and our own. desk is declared before fc because fc keeps
// working with its address: members are built in this order and destroyed in reverse.
class InstanceLetterTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    TFindControl fc{nullptr, &desk};

    void SetUp() override {
        // This window must be added first, since the tests reach it as windows[0].
        desk.addWindow(0x10, "Notepad", "Orvane#A"); // a title alone does not make an instance
        desk.addWindow(kOwn, kMainWindowClass, "Orvane", false);
    }
    void addInstance(WindowId id, const QString& title) { desk.addWindow(id, kMainWindowClass, title); }
    int assign() { return AssignInstanceNumber(fc, kOwn, "Orvane"); }
};

TEST_F(InstanceLetterTest, OnlyOurOwnWindowMakesTheFirstInstance) {
    EXPECT_EQ(assign(), 0);
}

TEST_F(InstanceLetterTest, SecondAndThirdInstancesTakeTheFirstFreeLetters) {
    addInstance(0x600001, "Orvane");
    // Renaming the foreign window frees the title "Orvane#A", so the second instance can get 1.
    // Once an instance takes that title, the next answer is 2.
    desk.windows[0].className = "Other";
    desk.windows[0].title = "Other";
    EXPECT_EQ(assign(), 1);
    addInstance(0x700001, "Orvane#A");
    EXPECT_EQ(assign(), 2);
    EXPECT_EQ(InstanceSuffix(2), "#B");
}

TEST_F(InstanceLetterTest, AFreedLetterIsTakenAgainButNotTheUntaggedSlot) {
    // The first instance has ended; B still runs. Any window titled "Orvane#A" counts as taken,
    // so the unrelated Notepad window blocks A here.
    addInstance(0x800001, "Orvane#B");
    // A is blocked by the foreign title and B by a running instance, so C, number 3, is the first
    // free one.
    EXPECT_EQ(assign(), 3);
    desk.windows[0].title = "Notes";
    // The answer is 1 and not 0, although no other window is titled plain "Orvane": the untagged
    // slot is given out only when no other instance runs.
    EXPECT_EQ(assign(), 1);
}

TEST_F(InstanceLetterTest, TheDesktopIsReadOnceForEveryLetterTried) {
    addInstance(0x600001, "Orvane");
    addInstance(0x800001, "Orvane#B");
    // Sets the counter back so that just the call below is measured.
    desk.enumerations = 0;
    EXPECT_EQ(assign(), 3); // A is Notepad's title, B an instance's
    // Three letters are tried here, and one reading of the desktop must serve them all.
    EXPECT_EQ(desk.enumerations, 1);
}

TEST(InstanceNumber, AllLettersTakenGives27) {
    // The callback says whether a title is taken. When it says yes to all 26 letters, the search
    // ends with 27 instead of running on.
    EXPECT_EQ(InstanceNumberFor(
                  true, [](const QString&) { return true; }, "Orvane"),
              27);
    // The suffix is counted on from 'A', and '[' is the character after 'Z', so 27 still gives a
    // text distinct from the 26 letters.
    EXPECT_EQ(InstanceSuffix(27), "#[");
    EXPECT_EQ(InstanceSuffix(0), "");
    EXPECT_EQ(InstanceSuffix(1), "#A");
    EXPECT_EQ(InstanceSuffix(26), "#Z");
    QStringList asked;
    InstanceNumberFor(
        true,
        [&](const QString& t) {
            asked << t;
            // The size is read after the title was added, so the third question is the first to be
            // answered "free" and the search must stop at C.
            return asked.size() < 3;
        },
        "Orvane");
    EXPECT_EQ(asked, (QStringList{"Orvane#A", "Orvane#B", "Orvane#C"}));
}

// One program path, user and environment with the folder expected from them. underProgramData
// tells whether the data went to a shared data root or stayed beside the program.
struct FolderCase {
    const char* name;
    QString program;
    QString user;
    QStringList env; // "NAME=value"
    QString dataFolder;
    bool underProgramData;
};

class DataFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderTest, Maps) {
    const FolderCase& c = GetParam();
    QProcessEnvironment env;
    // HOME is set before the case's own variables, so a case could replace it. It gives the
    // ".local/share" folder when XDG_DATA_HOME is absent or relative.
    env.insert("HOME", "/home/ken");
    for (const QString& kv : c.env) {
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    }
    const DataFolderPaths p = ResolveDataFolder(c.program, c.user, "Orvane", env);
    EXPECT_EQ(p.dataFolder, c.dataFolder);
    EXPECT_EQ(p.underProgramData, c.underProgramData);
    // The INI and memo paths are derived from the folder in every case, so the table need not
    // repeat them.
    EXPECT_EQ(p.iniPath, c.dataFolder + "/orvane.INI");
    EXPECT_EQ(p.memoFolder, c.dataFolder + "/memo");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DataFolderTest,
    ::testing::Values(
        FolderCase{"PortableCopy", "/home/ken/apps/orvane/orvane", "ken", {}, "/home/ken/apps/orvane/ken", false},
        FolderCase{"UnderUsr", "/usr/bin/orvane", "ken", {}, "/home/ken/.local/share/Orvane/ken", true},
        FolderCase{"UnderOpt", "/opt/orvane/orvane", "ken", {}, "/home/ken/.local/share/Orvane/ken", true},
        FolderCase{"XdgDataHome", "/opt/orvane/orvane", "ken", {"XDG_DATA_HOME=/data/x"}, "/data/x/Orvane/ken", true},
        FolderCase{"RelativeXdgIgnored",
                   "/opt/o/orvane",
                   "ken",
                   {"XDG_DATA_HOME=rel"},
                   "/home/ken/.local/share/Orvane/ken",
                   true},
        FolderCase{"ProgramFilesVariable",
                   "/srv/progs/orvane/orvane",
                   "ken",
                   {"ProgramFiles=/srv/progs", "ProgramData=/srv/data"},
                   "/srv/data/Orvane/ken",
                   true},
        // With ProgramFiles set, /usr/ no longer counts as installed.
        FolderCase{"ProgramFilesReplacesPrefixes",
                   "/usr/bin/orvane",
                   "ken",
                   {"ProgramFiles=/srv/progs"},
                   "/usr/bin/ken",
                   false},
        FolderCase{
            "EmptyProgramFilesIsUnset", "/home/ken/o/orvane", "ken", {"ProgramFiles="}, "/home/ken/o/ken", false},
        FolderCase{"PrefixNeedsWholeFolderName", "/usrlocal/orvane", "ken", {}, "/usrlocal/ken", false},
        FolderCase{"UserNameCannotLeaveTheFolder", "/home/ken/o/orvane", "..", {}, "/home/ken/o/user", false}),
    [](const ::testing::TestParamInfo<FolderCase>& i) { return std::string(i.param.name); });

// The legacy paths lie directly in the program's folder, without the user name that ends the data
// folder. For user "ken" that is /home/ken/o/memo and not /home/ken/o/ken/memo.
TEST(DataFolder, LegacyFilesBesideTheProgram) {
    const DataFolderPaths p = ResolveDataFolder("/home/ken/o/orvane", "ken", "Orvane", QProcessEnvironment());
    EXPECT_EQ(p.legacyIniPath, "/home/ken/o/orvane.INI");
    EXPECT_EQ(p.legacyMemoFolder, "/home/ken/o/memo");
}

// One effective user id and environment with the expected decision. uid counts only when relaunch
// is true; the other rows hold a 0 that is not compared.
struct RelaunchCase {
    const char* name;
    uint euid;
    QStringList env;
    bool relaunch;
    uint uid;
};

class RelaunchTest : public ::testing::TestWithParam<RelaunchCase> {};

TEST_P(RelaunchTest, Decides) {
    const RelaunchCase& c = GetParam();
    QProcessEnvironment env;
    for (const QString& kv : c.env) {
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    }
    const RelaunchDecision d = DecideRelaunch(c.euid, env);
    EXPECT_EQ(d.relaunch, c.relaunch);
    if (c.relaunch) {
        EXPECT_EQ(d.uid, c.uid);
    }
}

// SUDO_UID or PKEXEC_UID matters only while the effective user is root. A caller id of 0 or one
// that is not a number leaves the process as it is, and ORVANE_RELAUNCHED stops a second relaunch,
// which would otherwise go on without end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelaunchTest,
    ::testing::Values(RelaunchCase{"OrdinaryUser", 1000, {"SUDO_UID=1000"}, false, 0},
                      RelaunchCase{"RealRootSession", 0, {}, false, 0},
                      RelaunchCase{"SudoFromUser", 0, {"SUDO_UID=1000", "SUDO_USER=ken"}, true, 1000},
                      RelaunchCase{"SudoFromRoot", 0, {"SUDO_UID=0", "SUDO_USER=root"}, false, 0},
                      RelaunchCase{"Pkexec", 0, {"PKEXEC_UID=1001"}, true, 1001},
                      RelaunchCase{"GarbledUid", 0, {"SUDO_UID=ken"}, false, 0},
                      RelaunchCase{"AlreadyRelaunched", 0, {"SUDO_UID=1000", "ORVANE_RELAUNCHED=1"}, false, 0}),
    [](const ::testing::TestParamInfo<RelaunchCase>& i) { return std::string(i.param.name); });

// One environment and the set of existing files. A row is unreachable when it has no address
// variable, no "bus" file in the runtime folder and no dbus-launch in a searched folder.
struct SessionBusCase {
    const char* name;
    QStringList env;
    QStringList files; // the files that exist
    bool unreachable;
};

class SessionBusTest : public ::testing::TestWithParam<SessionBusCase> {};

TEST_P(SessionBusTest, Decides) {
    const SessionBusCase& c = GetParam();
    QProcessEnvironment env;
    for (const QString& kv : c.env) {
        // The value is all that follows the first '=', so "unix:path=/run/bus" keeps its own
        // equals sign.
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    }
    // The callback compares whole path strings, so a case also fixes how the path is built: the
    // empty entry in "/opt/bin::/srv/bin" must be asked for as "./dbus-launch".
    EXPECT_EQ(SessionBusUnreachable(env, [&c](const QString& path) { return c.files.contains(path); }), c.unreachable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBusTest,
    ::testing::Values(
        SessionBusCase{"NothingToReachOrStart", {"PATH=/usr/local/bin:/usr/bin"}, {"/usr/bin/dbus-daemon"}, true},
        SessionBusCase{"AddressGiven", {"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/bus", "PATH=/usr/bin"}, {}, false},
        // Set but empty is left to the bus library to read as it does.
        SessionBusCase{"AddressGivenEmpty", {"DBUS_SESSION_BUS_ADDRESS=", "PATH=/usr/bin"}, {}, false},
        SessionBusCase{"RuntimeFolderBus", {"XDG_RUNTIME_DIR=/run/user/1000"}, {"/run/user/1000/bus"}, false},
        SessionBusCase{"RuntimeFolderWithoutBus",
                       {"XDG_RUNTIME_DIR=/run/user/1000", "PATH=/usr/bin"},
                       {"/run/user/1000/pulse"},
                       true},
        SessionBusCase{"LauncherInstalled", {"PATH=/opt/bin"}, {"/usr/bin/dbus-launch"}, false},
        SessionBusCase{
            "LauncherOnLaterPathFolder", {"PATH=/opt/bin:/home/ken/bin"}, {"/home/ken/bin/dbus-launch"}, false},
        SessionBusCase{"EmptyPathEntryIsCurrentFolder", {"PATH=/opt/bin::/srv/bin"}, {"./dbus-launch"}, false},
        SessionBusCase{"NoPathSearchesSystemFolders", {}, {"/bin/dbus-launch"}, false}),
    [](const ::testing::TestParamInfo<SessionBusCase>& i) { return std::string(i.param.name); });

} // namespace
