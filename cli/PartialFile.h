#pragma once

// A file that takes its target's name only when it is whole: written under
// a hidden temporary name beside the target, renamed by Commit, removed if
// anything ends the program before that (an error, or a terminating signal).
// A target that exists and is not a regular file (a FIFO, a device) is
// written where it is, as standard output is: a file renamed over it would
// take its place, and the FIFO's reader would get nothing.

#include <string>

namespace corvalen::cli {

class PartialFile {
public:
    // Throws an output error naming the target when the file cannot be made.
    explicit PartialFile(const std::string& target);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Open for writing; the caller may hand it on (and close it) once.
    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The descriptor is now someone else's to close.
    void Release() { fd_ = -1; }

    // Renames onto the target; throws an output error when it cannot.
    void Commit();
    void Discard();

private:
    std::string target_;
    std::string path_; // empty once committed or discarded, and when in place
    int fd_ = -1;
    bool inPlace_ = false;
};

} // namespace corvalen::cli
