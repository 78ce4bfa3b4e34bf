/*
 * Writes through a temporary file that Commit renames onto the target, or straight into a target
 * that is no regular file. fd_ is negative once closed or released, and path_ is empty once there
 * is nothing to remove, so Discard and the destructor can follow Commit without undoing it.
 */
#include "cli/PartialFile.h"

#include "cli/CliError.h"
#include "cli/Interrupt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace corvalen::cli {

namespace {

std::string PatternBeside(const std::string& target)
{
    const std::filesystem::path path(target);
    // The temporary shares the target's directory because rename cannot cross file systems:
    // "out/a.wav" gives "out/.a.wav.part-XXXXXX", whose X's mkstemp fills in.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += path.filename().string();
    name += ".part-XXXXXX";
    return (dir / name).string();
}

// Files are created 0666 less the umask, as any program makes them; a
// mkstemp file is 0600, so the renamed result would otherwise surprise.
void UsualPermissions(int fd)
{
    // umask can be read only by setting it, so the old mask is put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

bool ExistsAndIsNotAFile(const std::string& target)
{
    struct stat st {};
    return stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

PartialFile::PartialFile(const std::string& target)
    : target_(target)
{
    if (ExistsAndIsNotAFile(target)) {
        // Neither created nor truncated: a directory is refused here, and a
        // device keeps what it is.
        fd_ = open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw CliError(ExitStatus::kOutput, "cannot write " + target + ": " + std::strerror(errno));
        inPlace_ = true;
        return;
    }
    path_ = PatternBeside(target);
    const HeldSignals held;
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) {
        // Saved first, as the work on strings that follows may change errno.
        const int error = errno;
        path_.clear();
        throw CliError(ExitStatus::kOutput, "cannot write " + target + ": " + std::strerror(error));
    }
    RemoveOnSignal(path_.c_str());
    UsualPermissions(fd_);
}

PartialFile::~PartialFile()
{
    Discard();
}

void PartialFile::Commit()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (inPlace_)
        return;
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw CliError(ExitStatus::kOutput, "cannot write " + target_ + ": " + std::strerror(error));
    }
    // The handler was given a pointer into path_, so it must forget it before the string is
    // cleared.
    ForgetOnSignal(path_.c_str());
    path_.clear();
}

void PartialFile::Discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        std::remove(path_.c_str());
        ForgetOnSignal(path_.c_str());
        path_.clear();
    }
}

} // namespace corvalen::cli
