// The FTP device's pure rules, against tables: how locations and paths are read,
// listing times and entries, the server replies it looks at, and its error texts.

#include <gtest/gtest.h>

#include "common/ErrorCodes.h"
#include "common/FileTimeCalendar.h"
#include "ftp/FtpErrors.h"
#include "ftp/FtpListingRules.h"
#include "ftp/FtpLocation.h"
#include "ftp/FtpResponse.h"
#include "internet/InternetErrorTexts.h"
#include "platform/ErrorText.h"

namespace {

TEST(FtpLocation, ServerAndPort) {
    struct {
        const char* location;
        const char* host;
        uint16_t port;
        bool tooLarge;
        FtpScheme scheme = FtpScheme::Plain;
    } cases[] = {
        {"ftp://server/pub", "server", 21, false},
        {"ftpes://server/pub", "server", 21, false, FtpScheme::ExplicitTls},
        {"ftps://server/pub", "server", 990, false, FtpScheme::ImplicitTls},
        {"FTPS://server:2990/pub", "server", 2990, false, FtpScheme::ImplicitTls},
        {"ftps://server:0/pub", "server", 990, false, FtpScheme::ImplicitTls},
        {"ftp://server:2121/pub", "server", 2121, false},
        {"ftp://server:0/pub", "server", 21, false},
        {"ftp://server:/pub", "server", 21, false},
        {"ftp://server:21x/pub", "server", 21, false},
        {"ftp://server:2121x/pub", "server", 2121, false},
        {"FTP:\\\\server\\pub", "server", 21, false},
        {"ftp:///server/pub", "server", 21, false},
        {"ftp:/server/pub", "server", 21, false},
        {"ftp://server", "server", 21, false},
        {"ftp://127.0.0.1:65535/", "127.0.0.1", 65535, false},
        {"ftp://127.0.0.1:65536/", "127.0.0.1", 21, true},
        {"ftp://host:99999999999999999999/x", "host", 21, true},
    };
    for (const auto& c : cases) {
        FtpServerAddress address = ParseFtpServer(c.location);
        EXPECT_EQ(address.Host, c.host) << c.location;
        EXPECT_EQ(address.Port, c.port) << c.location;
        EXPECT_EQ(address.PortTooLarge, c.tooLarge) << c.location;
        EXPECT_EQ(address.Scheme, c.scheme) << c.location;
    }
    EXPECT_EQ(ParseFtpServer("ftp://h:70000/x").PortText, "70000");
}

TEST(FtpLocation, OnlyALowerCaseSchemeNamesAServer) {
    for (const char* location : {"ftp://h/x", "ftpes://h/x", "ftps://h/x", "ftp:h"})
        EXPECT_TRUE(NamesFtpServer(location)) << location;
    for (const char* location : {"FTP://h/x", "Ftpes://h", "ftpdata/x", "ftps-data/x", "ftpes", ""})
        EXPECT_FALSE(NamesFtpServer(location)) << location;
}

TEST(FtpLocation, RemotePathIsWhatFollowsTheServer) {
    struct {
        const char* location;
        const char* path;
    } cases[] = {
        {"ftp://server/pub/sub", "pub/sub"},
        {"ftp:\\\\server\\pub\\sub", "pub/sub"},
        {"ftp://server", ""},
        {"ftp://server/", ""},
        {"ftp://server:2121/pub", "pub"},
        // The forms that connect to "server" name a folder below it too.
        {"ftp:/server/pub", "pub"},
        {"ftp:///server/pub", "pub"},
        {"FTP://server/Pub", "Pub"},
        // Doubled and trailing separators (a deferred deletion's joined path).
        {"ftp://server/www//sub/", "www/sub"},
        {"ftp://server/a\\/b", "a/b"},
        {"ftp://server/name with space/ü", "name with space/ü"},
        {"ftpes://server:21/pub/sub", "pub/sub"},
        {"ftps://server/pub", "pub"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemotePath(c.location), c.path) << c.location;

    EXPECT_EQ(ServerDirectory("", ""), "/");
    EXPECT_EQ(ServerDirectory("", "pub"), "/pub");
    EXPECT_EQ(ServerDirectory("/home/u", ""), "/home/u");
    EXPECT_EQ(ServerDirectory("/home/u", "pub/sub"), "/home/u/pub/sub");
}

TEST(FtpLocation, LoginInTheLocationIsTakenOut) {
    const struct {
        const char* Location;
        const char* Plain;
        const char* User;
        const char* Password;
        bool HasUser, HasPassword;
    } cases[] = {
        {"ftp://u:p@host/dir", "ftp://host/dir", "u", "p", true, true},
        {"FTP://u@host:2121/dir", "FTP://host:2121/dir", "u", "", true, false},
        {"ftp:\\\\u:p@host\\dir", "ftp:\\\\host\\dir", "u", "p", true, true},
        // Encoded ":", "@" and "/", and the last "@" ends the login.
        {"ftp://me%40home:a%3Ab%2Fc%zz@host", "ftp://host", "me@home", "a:b/c%zz", true, true},
        {"ftp://a@b@host/x", "ftp://host/x", "a@b", "", true, false},
        {"ftp://u::@host/x", "ftp://host/x", "u", ":", true, true},
        {"ftpes://u:p@host/x", "ftpes://host/x", "u", "p", true, true},
        {"ftps://u@host:990", "ftps://host:990", "u", "", true, false},
        // An "@" in the folder part is part of the folder.
        {"ftp://host/mail@home", "ftp://host/mail@home", "", "", false, false},
        {"/local/u:p@dir", "/local/u:p@dir", "", "", false, false},
    };
    for (const auto& c : cases) {
        const FtpLocationLogin login = SplitFtpLogin(c.Location);
        EXPECT_EQ(login.Location, c.Plain) << c.Location;
        EXPECT_EQ(login.UserName, c.User) << c.Location;
        EXPECT_EQ(login.Password, c.Password) << c.Location;
        EXPECT_EQ(login.HasUserName, c.HasUser) << c.Location;
        EXPECT_EQ(login.HasPassword, c.HasPassword) << c.Location;
    }
}

TEST(FtpLocation, SplitParentAndJoin) {
    struct {
        const char* path;
        const char* parent;
        const char* name;
        bool ok;
    } cases[] = {
        {"ftp://h/www/a.txt", "ftp://h/www", "a.txt", true},
        {"ftp://h/www/sub/", "ftp://h/www", "sub", true},
        {"ftp:\\\\h\\www\\a.txt", "ftp:\\\\h\\www", "a.txt", true},
        {"ftp://h/www//sub/old.txt", "ftp://h/www//sub", "old.txt", true},
        {"/tmp/velcopy-x/1-a.txt", "/tmp/velcopy-x", "1-a.txt", true},
        {"plain", "", "plain", true},
        {"ftp://h/", "ftp:/", "h", true},
        {"", "", "", false},
        {"///", "", "", false},
    };
    for (const auto& c : cases) {
        std::string parent, name;
        EXPECT_EQ(SplitParent(c.path, parent, name), c.ok) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    EXPECT_EQ(JoinFolderAndName("ftp://h/www", "a.txt"), "ftp://h/www/a.txt");
    EXPECT_EQ(JoinFolderAndName("ftp://h/www/", "a.txt"), "ftp://h/www/a.txt");
    EXPECT_EQ(JoinFolderAndName("ftp://h/www", "/sub/old.txt"), "ftp://h/www//sub/old.txt");
    EXPECT_EQ(JoinFolderAndName("ftp://h/www", ""), "ftp://h/www");
    EXPECT_EQ(JoinFolderAndName("", "a.txt"), "a.txt");
}

TEST(FtpListingRules, OnlyPlainNamesAreHandedOn) {
    struct {
        std::string name;
        bool folder;
        bool listable;
    } cases[] = {
        {"a.txt", false, true},
        {".htaccess", false, true},
        {"name with space", false, true},
        {"ünï-日本.txt", false, true},
        {".", true, true},
        {"..", true, true},
        {".", false, false},
        {"..", false, false},
        {"", false, false},
        {"a/b", false, false},
        {"a\\b", true, false},
        {std::string("a\0b", 3), false, false},
        {"../etc", true, false},
        {std::string(260, 'x'), false, true},
        {std::string(261, 'x'), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsListableName(c.name, c.folder), c.listable) << c.name << " " << c.folder;
    EXPECT_FALSE(IsPlainName(".."));
    EXPECT_TRUE(IsPlainName("..."));
    EXPECT_EQ(PrintableFtpName(std::string("a\0\nb", 4)), "a\\x00\\x0Ab");
}

double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return EncodeDateTime(CalendarTime{year, month, day, hour, minute, second, 0});
}

TEST(FtpListingRules, ListingTimes) {
    const double now = At(2026, 6, 1, 8, 0);
    struct {
        const char* what;
        CalendarTime listed;
        double now;
        double expected;
        bool dateOnly;
    } cases[] = {
        {"recent", {2026, 5, 30, 12, 30, 0, 0}, now, At(2026, 5, 30, 12, 30), false},
        {"179 days, midnight", {2025, 12, 4, 0, 0, 0, 0}, now, At(2025, 12, 4), false},
        {"200 days, midnight", {2025, 11, 13, 0, 0, 0, 0}, now, At(2025, 11, 13), true},
        {"200 days, with a time",
         {2025, 11, 13, 0, 0, 1, 0},
         now,
         At(2025, 11, 13, 0, 0, 1),
         false},
        {"364.8 days: a year on", {2025, 6, 1, 12, 30, 0, 0}, now, At(2026, 6, 1, 12, 30), false},
        {"365.3 days, midnight", {2025, 6, 1, 0, 0, 0, 0}, now, At(2026, 6, 1), true},
        {"exactly 366 days", {2025, 5, 31, 8, 0, 0, 0}, now, At(2025, 5, 31, 8, 0), false},
        {"exactly 364 days", {2025, 6, 2, 8, 0, 0, 0}, now, At(2025, 6, 2, 8, 0), false},
        {"29 February a year on",
         {2024, 2, 29, 10, 0, 0, 0},
         At(2025, 2, 28, 20, 0),
         At(2025, 2, 28, 10, 0),
         false},
        {"28 February into a leap year",
         {2027, 2, 28, 10, 0, 0, 0},
         At(2028, 2, 28, 0, 0),
         At(2028, 2, 28, 10, 0),
         false},
        {"in the future", {2026, 7, 1, 0, 0, 0, 0}, now, At(2026, 7, 1), false},
        {"milliseconds count",
         {2020, 1, 1, 0, 0, 0, 5},
         now,
         At(2020, 1, 1) + 5.0 / 86400000.0,
         false},
    };
    for (const auto& c : cases) {
        ListingTime time = ConvertListingTime(FileTimeFromCalendar(c.listed), c.now);
        EXPECT_NEAR(time.DateTime, c.expected, 1e-9) << c.what;
        EXPECT_EQ(time.DateOnly, c.dateOnly) << c.what;
    }
}

TEST(FtpListingRules, EntryTakesTheAttributeBitsOfItsKindAndTheSize) {
    platform::FindData record;
    record.Name = "big.iso";
    record.Attributes = platform::Attribute::ReadOnly | platform::Attribute::Hidden |
                        platform::Attribute::Archive | platform::Attribute::ReparsePoint;
    record.SizeHigh = 1;
    record.SizeLow = 5;
    record.LastWriteTime = FileTimeFromCalendar(CalendarTime{2026, 5, 30, 12, 30, 0, 0});
    auto entry = EntryFromListing(record, At(2026, 6, 1), ListingClock{});
    EXPECT_EQ(entry->Name, "big.iso");
    // A link stays known as one; the archive bit means nothing here.
    EXPECT_EQ(entry->Attributes, platform::Attribute::ReadOnly | platform::Attribute::Hidden |
                                     platform::Attribute::ReparsePoint);
    EXPECT_EQ(entry->Size, (int64_t(1) << 32) + 5);
    EXPECT_EQ(entry->ModifiedTime, entry->ListedTime);
}

// A listed time becomes local time from the zone it is in; LIST gives minutes,
// MLSD seconds, and an old file's date stays the date the server gave it.
TEST(FtpListingRules, ListedTimesBecomeLocalTimesWithTheirResolution) {
    const auto utc = [](int day, int hour, int minute) {
        return FileTimeFromCalendar(CalendarTime{2026, 5, day, hour, minute, 0, 0});
    };
    const struct {
        const char* What;
        FileTime Listed;
        ListingClock Clock;
        FileTime Meant;  // in UTC
        uint32_t Resolution;
        bool DateOnly;
    } cases[] = {
        {"LIST in UTC", utc(30, 12, 30), {false, 0}, utc(30, 12, 30), 60, false},
        {"LIST at UTC+5:30", utc(30, 12, 30), {false, 330}, utc(30, 7, 0), 60, false},
        {"LIST at UTC-5 over midnight", utc(30, 22, 0), {false, -300}, utc(31, 3, 0), 60, false},
        {"MLSD", utc(30, 12, 30), {true, 330}, utc(30, 12, 30), 1, false},
    };
    for (const auto& c : cases) {
        platform::FindData record;
        record.Name = "a.txt";
        record.LastWriteTime = c.Listed;
        auto entry = EntryFromListing(record, At(2026, 6, 1), c.Clock);
        EXPECT_NEAR(entry->ModifiedTime, ServerUtcToLocal(c.Meant), 1e-9) << c.What;
        EXPECT_EQ(entry->ListedTime, entry->ModifiedTime) << c.What;
        EXPECT_EQ(entry->TimeResolution, c.Resolution) << c.What;
    }
    platform::FindData old;
    old.LastWriteTime = FileTimeFromCalendar(CalendarTime{2025, 1, 2, 0, 0, 0, 0});
    auto entry = EntryFromListing(old, At(2026, 6, 1), ListingClock{false, 330});
    EXPECT_TRUE(entry->DateOnly);
    EXPECT_EQ(entry->ModifiedTime, At(2025, 1, 2));
}

TEST(FtpListingRules, TotalLineAloneIsNoEntry) {
    struct {
        const char* what;
        std::vector<std::string> names;
        uint32_t size;
        uint32_t attributes;
        bool removed;
    } cases[] = {
        {"only total 1", {"total 1"}, 0, 0, true},
        {"plain file bit", {"total 1"}, 0, platform::Attribute::Normal, true},
        {"size 1", {"total 1"}, 1, 0, false},
        {"capital T", {"Total 1"}, 0, 0, false},
        {"next to another", {"total 1", "a.txt"}, 0, 0, false},
        {"a folder", {"total 1"}, 0, platform::Attribute::Directory, false},
        {"read-only", {"total 1"}, 0, platform::Attribute::ReadOnly, false},
        {"hidden", {"total 1"}, 0, platform::Attribute::Hidden, false},
        {"empty list", {}, 0, 0, false},
    };
    for (const auto& c : cases) {
        VelDirectoryList list;
        for (const std::string& name : c.names) {
            platform::FindData record;
            record.Name = name;
            record.SizeLow = c.size;
            record.Attributes = c.attributes;
            list.Add(EntryFromListing(record, At(2026, 6, 1), ListingClock{}));
        }
        EXPECT_EQ(RemovePseudoEntry(list), c.removed) << c.what;
        EXPECT_EQ(list.Count(), int(c.names.size()) - (c.removed ? 1 : 0)) << c.what;
    }
}

TEST(FtpResponse, CodesAtTheStartOfALine) {
    struct {
        const char* code;
        const char* response;
        bool has;
    } cases[] = {
        {"550", "550 ro.txt: Permission denied\r\n", true},
        {"553", "226-first\r\n553 Could not create file.\r\n", true},
        {"550", "226 Transfer of 550 bytes done\r\n", false},
        {"550", "5500 odd\r\n", true},
        {"550", "", false},
        {"553", "\r\n553", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ResponseHasCode(c.code, c.response), c.has) << c.response;

    EXPECT_TRUE(IsPositiveCompletion("200 SITE CHMOD command successful.\r\n"));
    EXPECT_TRUE(IsPositiveCompletion("250 ok"));
    EXPECT_FALSE(IsPositiveCompletion("500 'SITE CHMOD': command not understood."));
    EXPECT_FALSE(IsPositiveCompletion("2a0 x"));
    EXPECT_FALSE(IsPositiveCompletion(""));
}

TEST(FtpErrors, RecoverableCodes) {
    for (uint32_t code : {6u, 12002u, 12003u, 12017u, 12030u, 12031u, 12111u, 12157u})
        EXPECT_TRUE(IsRecoverableCode(code)) << code;
    for (uint32_t code :
         {0u, 2u, 5u, 18u, 12007u, 12013u, 12014u, 12029u, 12110u, 12152u, 12045u, 12113u})
        EXPECT_FALSE(IsRecoverableCode(code)) << code;
    // A connection that could not be secured is not tried again in the other mode;
    // a broken one is.
    for (uint32_t code : {12045u, 12113u, 12157u}) EXPECT_TRUE(IsTlsFailureCode(code)) << code;
    for (uint32_t code : {12002u, 12014u, 12030u, 12114u}) EXPECT_FALSE(IsTlsFailureCode(code));
}

TEST(FtpErrors, Descriptions) {
    struct {
        uint32_t code;
        const char* text;
    } exact[] = {
        {12002, "Timed out"},
        {12003, "Internet extended error: 550 No such file"},
        {12007, "Internet name not resolved (ERROR_INTERNET_NAME_NOT_RESOLVED)"},
        {12017, "Operation cancelled"},
        {12029, "Cannot connect to internet"},
        {12030, "Internet connection aborted (possibly forced timeout)"},
        {12031, "Connection reset - possibly line dropped (ERROR_INTERNET_CONNECTION_RESET)"},
        {12111,
         "The FTP operation was not completed because the session was aborted "
         "(ERROR_FTP_DROPPED)"},
        {12163, "Internet disconnected (possibly working offline)"},
        {12014, "The server does not accept the password (#12014)"},
        {12110, "Another transfer is still running on the connection (#12110)"},
        {12152, "The server sent a reply the FTP client cannot understand (#12152)"},
        {12999, "FTP client error (#12999)"},
    };
    for (const auto& c : exact)
        EXPECT_EQ(DescribeFtpError(c.code, "550 No such file"), c.text) << c.code;
    EXPECT_EQ(DescribeFtpError(5, ""), platform::SystemErrorText(5) + " (#5)");
}

// Every Internet code has a description of the client's own, and the device's
// numbered message shows that very text: the same on every build, never the
// general fall-back.
TEST(FtpErrors, EveryInternetCodeIsDescribedWithItsNumber) {
    using namespace ErrorCode;
    const uint32_t plain[] = {InternetTimeout,         InternetExtendedError,
                              InternetNameNotResolved, InternetOperationCancelled,
                              InternetCannotConnect,   InternetConnectionAborted,
                              InternetConnectionReset, FtpDropped,
                              InternetDisconnected};
    const uint32_t numbered[] = {InternetOutOfHandles,
                                 InternetInternalError,
                                 InternetInvalidUrl,
                                 InternetUnrecognizedScheme,
                                 InternetProtocolNotFound,
                                 InternetInvalidOption,
                                 InternetBadOptionLength,
                                 InternetOptionNotSettable,
                                 InternetShutdown,
                                 InternetIncorrectUserName,
                                 InternetIncorrectPassword,
                                 InternetLoginFailure,
                                 InternetInvalidOperation,
                                 InternetIncorrectHandleType,
                                 InternetIncorrectHandleState,
                                 FtpTransferInProgress,
                                 FtpNoPassiveMode,
                                 InternetInvalidServerResponse,
                                 FtpTlsRefused,
                                 FtpTlsNotAvailable,
                                 InternetCertificateNotTrusted,
                                 InternetSecurityChannelError};
    for (uint32_t code : plain) {
        EXPECT_FALSE(platform::OwnInternetErrorText(code).empty()) << code;
        EXPECT_EQ(DescribeFtpError(code, "").find(" (#"), std::string::npos) << code;
    }
    for (uint32_t code : numbered) {
        const std::string own = platform::OwnInternetErrorText(code);
        EXPECT_FALSE(own.empty()) << code;
        EXPECT_EQ(DescribeFtpError(code, ""), own + " (#" + std::to_string(code) + ")");
    }
    EXPECT_TRUE(platform::OwnInternetErrorText(AccessDenied).empty());
    EXPECT_TRUE(platform::OwnInternetErrorText(12999).empty());
}

}  // namespace
