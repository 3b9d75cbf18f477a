// The program against real FTP servers, and a server that lies about cut
// transfers, where the server cannot vouch for what it shows: folders it cannot
// read, listings it cuts short, names it changes, transfers cut part-way, links,
// refusals. Nothing the server did not show is deleted, no short transfer counts
// as a copy, and nothing is written outside the destination.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/main/EndToEndSupport.h"
#include "tests/support/FaultyFtpServer.h"
#include "tests/support/FtpServers.h"

namespace {

using namespace endtoend;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Kind = FtpFault::Kind;

int Count(const std::vector<std::string>& commands, const std::string& verb) {
    int count = 0;
    for (const std::string& line : commands) count += line.rfind(verb, 0) == 0;
    return count;
}

bool Logged(const RunResult& result, const std::string& text) {
    for (const std::string& line : result.LogLines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

enum class Real { VsftpdUser, Proftpd, PureFtpd };

std::unique_ptr<RealFtpServer> Start(Real kind) {
    if (kind == Real::VsftpdUser) return std::make_unique<VsftpdUserServer>();
    if (kind == Real::Proftpd) return std::make_unique<ProftpdServer>();
    return std::make_unique<PureFtpdServer>();
}

const char* NameOf(Real kind) {
    return kind == Real::VsftpdUser ? "vsftpd" : kind == Real::Proftpd ? "ProFTPD" : "Pure-FTPd";
}

class EndToEndFtpSafety : public ::testing::Test {
protected:
    RunResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"/U:user", "/P:secret"});
        return RunVelCopy(arguments, Work / "run.log");
    }
    TempFolder Work;
    ScopedTimeZone Utc{"UTC"};
};

// A folder the server can enter but not read is refused by facts (ProFTPD,
// Pure-FTPd: 550) or listed with a positive reply that says so (vsftpd). Either
// way what the mirror holds of it stays, also when it is the source root.
TEST_F(EndToEndFtpSafety, AFolderTheServerCannotReadDeletesNothing) {
    for (Real kind : {Real::VsftpdUser, Real::Proftpd, Real::PureFtpd}) {
        std::unique_ptr<RealFtpServer> server = Start(kind);
        if (!server->Started()) GTEST_SKIP() << server->Problem;
        for (bool root : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + (root ? ", the root" : ", a folder"));
            const std::string name = root ? "/root" : "/sub";
            const std::string site = server->HomeFolder + name;
            MakeFile(site + "/keep.txt", "k");
            MakeFile(site + "/unread/a.txt", "a");
            server->GiveToServer(site);
            chmod((root ? site : site + "/unread").c_str(), 0311);
            const std::string mirror = Work / ("mirror" + name);
            MakeFile(mirror + "/keep.txt", "k");
            MakeFile(mirror + "/unread/a.txt", "a");
            MakeFile(mirror + "/unread/b.txt", "only here");
            RunResult result =
                Run({Location(server->Port, name), mirror + "/", "/S", "/delete", "/C"});
            EXPECT_EQ(TreeOf(mirror), (std::vector<std::string>{"keep.txt", "unread",
                                                                "unread/a.txt", "unread/b.txt"}))
                << result.Console;
            EXPECT_TRUE(Logged(result, "Failed to list folder")) << result.Console;
        }
    }
}

// Pure-FTPd lists at most 10,000 entries of a folder, and says so in its reply.
TEST_F(EndToEndFtpSafety, AListingTheServerCutShortDeletesNothing) {
    PureFtpdServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    const std::string site = server.HomeFolder + "/big";
    const std::string mirror = Work / "mirror";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(mirror);
    // Empty files are never copied, so the run only lists.
    for (int i = 0; i < 10050; ++i) {
        const std::string name = "/f" + std::to_string(10000 + i);
        WriteTextFile(site + name, "");
        WriteTextFile(mirror + name, "");
    }
    server.GiveToServer(site);
    RunResult result = Run({Location(server.Port, "/big"), mirror + "/", "/delete"});
    EXPECT_EQ(TreeOf(mirror).size(), 10050u) << result.Console;
    EXPECT_EQ(CountLinesStartingWith(result, "!! Warning: The server listed only part of folder"),
              1);
}

// A listing whose data connection a middlebox cut in the middle of a line,
// while the server answers 226: the piece of a line gives the listing away.
TEST_F(EndToEndFtpSafety, AListingCutInTheMiddleOfALineDeletesNothing) {
    FaultyFtpServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    const std::string mirror = Work / "mirror";
    for (int i = 0; i < 40; ++i) {
        MakeFile(server.Root + "/site/f" + std::to_string(i) + ".txt", "x");
        MakeFile(mirror + "/f" + std::to_string(i) + ".txt", "x");
    }
    server.Arm(FtpFault(Kind::ShortData, "LIST", 1, 0).WithBytes(1000));
    RunResult result = Run({Location(server.Port, "/site"), mirror + "/", "/delete", "/C"});
    EXPECT_EQ(TreeOf(mirror).size(), 40u) << result.Console;
    EXPECT_TRUE(Logged(result, "Failed to list folder")) << result.Console;
}

// Pure-FTPd stores names with blanks at their ends or control characters under
// names of its own: the run says so and keeps them, in this run and the next.
TEST_F(EndToEndFtpSafety, AFileTheServerStoredUnderAnotherNameIsKept) {
    PureFtpdServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    const std::string site = Work / "site";
    for (const char* name : {" lead.txt", "trail.txt ", "tab\there.txt", "plain.txt"})
        MakeFile(site + "/" + name, name);
    std::filesystem::create_directories(server.HomeFolder + "/www");
    server.GiveToServer(server.HomeFolder + "/www");
    for (int run = 0; run < 2; ++run) {
        RunResult result = Run({site + "/", Location(server.Port, "/www"), "/delete"});
        EXPECT_EQ(CountLinesStartingWith(result, "!! Error"), 0) << result.Console;
        EXPECT_TRUE(Logged(result, "The server stored \" lead.txt\" as \"_lead.txt\""))
            << result.Console;
        EXPECT_EQ(
            TreeOf(server.HomeFolder + "/www"),
            (std::vector<std::string>{"_lead.txt", "plain.txt", "tab_here.txt", "trail.txt_"}))
            << "run " << run << "\n"
            << result.Console;
    }
}

// A transfer whose data stream ends early while the server answers 226, in both
// directions: a failed copy, tried again, never a short file under the real
// name; a moved source stays.
TEST_F(EndToEndFtpSafety, ATransferCutShortIsNoCopy) {
    FaultyFtpServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    const std::string big(2 << 20, 'b');
    for (const char* verb : {"STOR", "RETR"}) {
        SCOPED_TRACE(verb);
        const bool upload = std::string(verb) == "STOR";
        const std::string local = Work / (std::string("local-") + verb);
        const std::string remote = server.Root + "/" + verb;
        MakeFile(upload ? local + "/big.bin" : remote + "/big.bin", big);
        MakeFile(upload ? remote + "/big.bin" : local + "/big.bin", "old");
        SetModified((upload ? remote : local) + "/big.bin", time(nullptr) - 86400);
        server.Arm(FtpFault(Kind::ShortData, verb, 1, 0).WithBytes(64 * 1024));
        const std::string at = Location(server.Port, "/" + std::string(verb));
        RunResult result =
            Run({upload ? local + "/" : at, upload ? at : local + "/", "^*.bin", "/C"});
        server.Disarm();
        EXPECT_TRUE(Logged(result, "Failed to copy file")) << result.Console;
        EXPECT_EQ(ReadTextFile((upload ? remote : local) + "/big.bin"), "old");
        EXPECT_EQ(ReadTextFile((upload ? local : remote) + "/big.bin"), big) << "moved away";
        EXPECT_EQ(TreeOf(upload ? remote : local), (std::vector<std::string>{"big.bin"}));
    }
}

// However an upload fails, the old version stays as it was and nothing of the
// new one stands under its name; a refusal for want of space is not repeated.
// A server that takes no renames gets the file under its own name.
TEST_F(EndToEndFtpSafety, AFailedUploadLeavesTheOldVersion) {
    FaultyFtpServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    const std::string big(1 << 20, 'n');
    const struct {
        const char* What;
        std::vector<FtpFault> Faults;
        bool Copied;
        int Stores;
    } cases[] = {
        {"no space",
         {FtpFault(Kind::Refuse, "STOR", 1, 0).WithReply("452 No space left.")},
         false,
         1},
        {"cut every time", {FtpFault(Kind::CutData, "STOR", 1, 0).WithBytes(64 * 1024)}, false, 3},
        {"no renames",
         {FtpFault(Kind::Refuse, "RNFR", 1, 0).WithReply("502 Not implemented.")},
         true,
         2},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string folder = "/case" + std::to_string(++serial);
        MakeFile(Work / folder + "/big.bin", big);
        MakeFile(server.Root + folder + "/big.bin", "old");
        SetModified(server.Root + folder + "/big.bin", time(nullptr) - 86400);
        for (const FtpFault& fault : c.Faults) server.Arm(fault);
        const size_t before = server.Commands().size();
        RunResult result = Run({Work / folder + "/", Location(server.Port, folder)});
        server.Disarm();
        std::vector<std::string> sent = server.Commands();
        sent.erase(sent.begin(), sent.begin() + before);
        EXPECT_EQ(Count(sent, "STOR"), c.Stores) << result.Console;
        EXPECT_EQ(ReadTextFile(server.Root + folder + "/big.bin"), c.Copied ? big : "old");
        EXPECT_EQ(TreeOf(server.Root + folder), (std::vector<std::string>{"big.bin"}))
            << result.Console << "\n"
            << ::testing::PrintToString(sent);
    }
}

// A run killed while it uploads leaves the old version under the name; the next
// run removes what it left and completes the copy.
TEST_F(EndToEndFtpSafety, AnInterruptedUploadLeavesTheOldVersion) {
    FaultyFtpServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    MakeFile(Work / "site/big.bin", std::string(2 << 20, 'n'));
    MakeFile(server.Root + "/www/big.bin", "old");
    SetModified(server.Root + "/www/big.bin", time(nullptr) - 86400);
    server.Arm(FtpFault(Kind::StallData, "STOR").WithBytes(64 * 1024));
    const std::vector<std::string> arguments = {
        VELCOPY_BINARY, Work / "site/", Location(server.Port, "/www"), "/U:user", "/P:secret"};
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        execv(VELCOPY_BINARY, argv.data());
        _exit(127);
    }
    bool stalled = false;
    for (int i = 0; i < 500 && !stalled; ++i) {
        stalled = !server.Fired().empty() && TreeOf(server.Root + "/www").size() == 2;
        if (!stalled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(stalled);
    server.Disarm();
    EXPECT_EQ(ReadTextFile(server.Root + "/www/big.bin"), "old");
    RunResult result = Run({Work / "site/", Location(server.Port, "/www")});
    EXPECT_EQ(CountLinesStartingWith(result, "!! "), 0) << result.Console;
    EXPECT_EQ(TreeOf(server.Root + "/www"), (std::vector<std::string>{"big.bin"}));
    EXPECT_EQ(ReadTextFile(server.Root + "/www/big.bin"), std::string(2 << 20, 'n'));
}

// A link at the destination is replaced by the file, never written through: the
// file it leads to, outside the destination, stays as it was.
TEST_F(EndToEndFtpSafety, ALinkAtTheDestinationIsReplacedNotFollowed) {
    for (Real kind : {Real::VsftpdUser, Real::Proftpd}) {
        SCOPED_TRACE(NameOf(kind));
        std::unique_ptr<RealFtpServer> server = Start(kind);
        if (!server->Started()) GTEST_SKIP() << server->Problem;
        const std::string home = server->HomeFolder;
        MakeFile(home + "/private/config.php", "secret settings");
        std::filesystem::create_directories(home + "/www");
        std::filesystem::create_symlink("../private/config.php", home + "/www/config.php");
        server->GiveToServer(home);
        MakeFile(Work / "site/config.php", "the site's own");
        for (int run = 0; run < 2; ++run) {
            RunResult result = Run({Work / "site/", Location(server->Port, "/www"), "/delete"});
            EXPECT_EQ(CountLinesStartingWith(result, "!! "), 0) << result.Console;
        }
        EXPECT_EQ(ReadTextFile(home + "/private/config.php"), "secret settings");
        EXPECT_FALSE(std::filesystem::is_symlink(home + "/www/config.php"));
        EXPECT_EQ(ReadTextFile(home + "/www/config.php"), "the site's own");
    }
}

// Links in an FTP source: a link to a file is fetched once (its target's size and
// time are what count), a link to a folder or to nothing is left out with one
// warning, and the run goes on.
TEST_F(EndToEndFtpSafety, LinksInTheSourceAreResolvedOrLeftOut) {
    VsftpdUserServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    const std::string site = server.HomeFolder + "/site";
    MakeFile(site + "/file.txt", "target");
    MakeFile(site + "/dir/inner.txt", "inner");
    std::filesystem::create_symlink("file.txt", site + "/to-file");
    std::filesystem::create_symlink("dir", site + "/to-dir");
    std::filesystem::create_symlink("nowhere", site + "/dangling");
    // On a whole minute, as LIST shows it (MDTM shows the seconds too).
    for (const char* name : {"/file.txt", "/dir/inner.txt"})
        SetModified(site + name, (time(nullptr) - 3600) / 60 * 60);
    server.GiveToServer(site);
    const std::string mirror = Work / "mirror";
    MakeFile(mirror + "/to-dir/keep.txt", "kept");
    for (int run = 0; run < 2; ++run) {
        const size_t before = server.Commands().size();
        RunResult result =
            Run({Location(server.Port, "/site"), mirror + "/", "/S", "/delete", "/M"});
        EXPECT_EQ(CountLinesStartingWith(result, "!! Error"), 0) << result.Console;
        EXPECT_EQ(CountLinesStartingWith(result, "!! Warning"), 2) << result.Console;
        std::vector<std::string> sent = server.Commands();
        sent.erase(sent.begin(), sent.begin() + before);
        EXPECT_EQ(Count(sent, "RETR"), run == 0 ? 3 : 0) << "run " << run;
    }
    EXPECT_EQ(ReadTextFile(mirror + "/to-file"), "target");
    EXPECT_EQ(ReadTextFile(mirror + "/to-dir/keep.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(mirror + "/dangling"));
}

// /R makes a read-only server file writable for its owner only, and the file is
// read-only again after the upload when its source is.
TEST_F(EndToEndFtpSafety, AReadOnlyFileReplacedWithROpensToNobodyElse) {
    ProftpdServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    MakeFile(server.HomeFolder + "/www/ro.txt", "old");
    MakeFile(server.HomeFolder + "/www/rw.txt", "old");
    server.GiveToServer(server.HomeFolder + "/www");
    for (const char* name : {"/ro.txt", "/rw.txt"}) {
        chmod((server.HomeFolder + "/www" + name).c_str(), 0444);
        SetModified(server.HomeFolder + "/www" + name, time(nullptr) - 86400);
        MakeFile(Work / "site" + name, "new");
    }
    chmod((Work / "site/ro.txt").c_str(), 0444);
    RunResult result = Run({Work / "site/", Location(server.Port, "/www"), "/R"});
    EXPECT_EQ(CountLinesStartingWith(result, "!! Error"), 0) << result.Console;
    EXPECT_EQ(ReadTextFile(server.HomeFolder + "/www/ro.txt"), "new");
    EXPECT_EQ(ModeOf(server.HomeFolder + "/www/ro.txt") & 0777, 0444u);
    EXPECT_EQ(ModeOf(server.HomeFolder + "/www/rw.txt") & 0022, 0u);
    for (const std::string& command : server.Commands())
        EXPECT_THAT(command, Not(HasSubstr("CHMOD 666")));
}

// A local name the destination cannot take ("\" is a separator to many servers)
// is left out with one warning; the run goes on, deletions included.
TEST_F(EndToEndFtpSafety, ANameTheServerCannotTakeIsLeftOut) {
    PyftpdlibServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    MakeFile(Work / "site/back\\slash.txt", "b");
    MakeFile(Work / "site/plain.txt", "p");
    MakeFile(server.Root + "/www/stale.txt", "s");
    RunResult result = Run({Work / "site/", Location(server.Port, "/www"), "/delete"});
    EXPECT_EQ(CountLinesStartingWith(result, "!! Error"), 0) << result.Console;
    EXPECT_EQ(CountLinesStartingWith(result, "!! Warning"), 1) << result.Console;
    EXPECT_EQ(TreeOf(server.Root + "/www"), (std::vector<std::string>{"plain.txt"}));
}

// ftp://user:password@server/dir logs in as that user; the password is nowhere
// in what the run shows or logs.
TEST_F(EndToEndFtpSafety, ALoginInTheLocationIsUsedAndNeverShown) {
    PyftpdlibServer server;
    if (!server.Started()) GTEST_SKIP() << server.Problem;
    MakeFile(Work / "site/a.txt", "a");
    const std::string at =
        "ftp://user:secret@127.0.0.1:" + std::to_string(server.Port) + "/missing";
    RunResult result = RunVelCopy({Work / "site/", at, "/V2"}, Work / "run.log");
    EXPECT_THAT(result.Console, HasSubstr("Destination directory"));
    EXPECT_THAT(result.Console, Not(HasSubstr("secret")));
    for (const std::string& line : result.LogLines) EXPECT_THAT(line, Not(HasSubstr("secret")));
    result = RunVelCopy({Work / "site/", at, "/M", "/V2"}, Work / "run.log");
    EXPECT_EQ(ReadTextFile(server.Root + "/missing/a.txt"), "a") << result.Console;
    EXPECT_THAT(result.Console, Not(HasSubstr("secret")));
    EXPECT_THAT(server.Commands(), Contains("USER user"));
}

}  // namespace
