#pragma once
// How the FTP device reads the locations and paths it is given. Pure functions.
//
// A location names a server, optionally a port, and a folder:
// ftp://server/folder/sub, ftp://server:2121/folder, with "/" or "\" alike and
// the scheme in any letter case. ftpes:// is FTP secured with TLS after a plain
// greeting (AUTH TLS, on port 21 unless given), ftps:// FTP in TLS from the first
// byte (port 990 unless given). The folders the engine passes are such a location
// with a relative part appended. On the server, folders are written with "/".

#include <cstdint>
#include <string>

constexpr uint16_t DefaultFtpPort = 21;
constexpr uint16_t DefaultImplicitTlsPort = 990;

enum class FtpScheme { None, Plain, ExplicitTls, ImplicitTls };

// The scheme a location begins with ("ftp:", "ftpes:", "ftps:" in any letter
// case), or None; length receives the scheme's length with its colon.
FtpScheme LocationScheme(const std::string& location, size_t* length = nullptr);

// Whether the program takes a location for an FTP server: its scheme written in
// lower case, so that a local folder whose name begins with "ftp" (ftpdata/) or
// FTP://host stays a disk path.
bool NamesFtpServer(const std::string& location);

struct FtpServerAddress {
    FtpScheme Scheme = FtpScheme::Plain;
    std::string Host;
    uint16_t Port = DefaultFtpPort;
    // The location names a port above 65535 (PortText holds its digits): the
    // location cannot be used.
    bool PortTooLarge = false;
    std::string PortText;
};

// A location may carry a login, as in ftp://user:secret@server/dir (user and
// password percent-encoded where they hold ":", "@" or "/").
struct FtpLocationLogin {
    std::string Location;  // the location without the login part
    std::string UserName;
    std::string Password;
    bool HasUserName = false;
    bool HasPassword = false;
};

// Takes the login out of a location (any FTP scheme in any case; the login is what
// stands before the last "@" of the server part). A location without one comes
// back unchanged.
FtpLocationLogin SplitFtpLogin(const std::string& location);

// The server part of a location: its scheme, the host, and the port when the
// location names one greater than 0 (its leading digits; what follows them is
// ignored), else the scheme's default port.
FtpServerAddress ParseFtpServer(const std::string& location);

// The folder a location names on the server, relative to the login folder, in
// "/" form without a leading or trailing "/" and with runs of separators made
// one ("pub/sub"; empty for the login folder itself). It is what follows the
// server part that ParseFtpServer reads, so a location that connects to a server
// always names a folder below that server's login folder as typed.
std::string RemotePath(const std::string& location);

// The server's directory for a remote path: rootDir + "/" + remotePath, rootDir
// alone for an empty remote path, or "/" when both are empty. rootDir is the
// login folder ("" for "/").
std::string ServerDirectory(const std::string& rootDir, const std::string& remotePath);

// Splits a path at its last "/" or "\" after dropping trailing separators: name
// is what follows that separator, parent what stands before it. false when the
// name is empty. A path without a separator gives the whole path as the name.
bool SplitParent(const std::string& path, std::string& parent, std::string& name);

// folder + "/" + name, without a second separator when folder ends in one; an
// empty part gives the other. A name that is a relative path (beginning with a
// separator) keeps it.
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// A single plain name: not empty, not "." or "..", without "/", "\" or NUL. Only
// such names are used as one component of a local or remote path.
bool IsPlainName(const std::string& name);

// name with control bytes shown as \xNN, for messages.
std::string PrintableFtpName(const std::string& name);
