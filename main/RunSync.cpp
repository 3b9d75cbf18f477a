#include "main/RunSync.h"

#include <memory>

#include "ftp/FtpLocation.h"
#include "ftp/FtpStorage.h"
#include "output/SerializedOutput.h"
#include "storage/DiskStorageDevice.h"
#include "sync/BackupWorker.h"

namespace {

bool IsFtpLocation(const std::string& location) {
    return NamesFtpServer(location);
}

// Time limits of the FTP device, in seconds: one connection attempt, and a call
// that shows no progress.
constexpr int FtpConnectTimeout = 30;
constexpr int FtpWatchdogTimeout = 30;

std::unique_ptr<VelStorageDevice> MakeDevice(const ConnectionOptions& side,
                                             VelSyncBaseOutput& output) {
    if (!IsFtpLocation(side.Location)) return std::make_unique<DiskStorageDevice>(&output);
    auto ftp = std::make_unique<FtpStorageDevice>(output, FtpConnectTimeout, FtpWatchdogTimeout);
    ftp->SetCertificateTrust(side.Trust);
    // Asking for both modes, or for neither, leaves the device its own default.
    if (side.UseActive != side.UsePassive)
        ftp->SetOptions(side.UseActive ? FtpStorageDevice::ActiveOnly
                                       : FtpStorageDevice::PassiveOnly);
    return ftp;
}

bool ConnectSide(VelStorageDevice& device, const ConnectionOptions& side) {
    return device.Connect(side.Location, side.UserName, side.Password, "");
}

// An FTP location may carry its login (ftp://user:secret@server/dir): it goes to
// the login, where /U and /P for that side leave it room, and the location is
// used without it from here on, so that no message or log shows the password.
ConnectionOptions WithLoginTakenOut(const ConnectionOptions& side) {
    if (!IsFtpLocation(side.Location)) return side;
    const FtpLocationLogin login = SplitFtpLogin(side.Location);
    ConnectionOptions taken = side;
    taken.Location = login.Location;
    if (login.HasUserName && side.UserName.empty()) taken.UserName = login.UserName;
    if (login.HasPassword && side.Password.empty()) taken.Password = login.Password;
    return taken;
}

}  // namespace

void RunSync(const ConnectionOptions& sourceAsGiven, const ConnectionOptions& destinationAsGiven,
             const VelSyncFlags& options, VelSyncBaseOutput& givenOutput) {
    // Copies made at once report from threads of their own: each message then
    // goes out whole.
    std::unique_ptr<VelSyncSerializedOutput> serialized;
    if (options.ParallelCopies > 1)
        serialized = std::make_unique<VelSyncSerializedOutput>(givenOutput);
    VelSyncBaseOutput& output = serialized ? *serialized : givenOutput;
    const ConnectionOptions source = WithLoginTakenOut(sourceAsGiven);
    const ConnectionOptions destination = WithLoginTakenOut(destinationAsGiven);
    std::unique_ptr<VelStorageDevice> sourceDevice = MakeDevice(source, output);
    if (!ConnectSide(*sourceDevice, source)) {
        output.Message(mcError, "Failed to connect to source " + source.Location + ".");
        return;
    }
    std::unique_ptr<VelStorageDevice> destinationDevice = MakeDevice(destination, output);
    if (!ConnectSide(*destinationDevice, destination)) {
        output.Message(mcError, "Failed to connect to destination " + destination.Location + ".");
        sourceDevice.reset();
        destinationDevice.reset();
        return;
    }
    {
        VelSyncBackupWorker worker(output);
        worker.Run(source.Location, *sourceDevice, options, *destinationDevice,
                   destination.Location);
    }
    sourceDevice.reset();
    destinationDevice.reset();
}
