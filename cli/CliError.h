#pragma once

// A failure the user can act on: one line of text and the exit status that
// tells scripts which kind it was.

#include <stdexcept>
#include <string>

namespace corvalen::cli {

enum class ExitStatus : int {
    kOk = 0,
    kUsage = 2,   // options, parameter names and values, OUT equal to IN
    kInput = 3,   // missing, unreadable or unsupported input file
    kOutput = 4,  // output cannot be written or has no known format
    kModule = 5,  // the module does not load or is not a VST 2 effect
    // A terminating signal ends the program with 128 + its number.
};

class CliError : public std::runtime_error {
public:
    CliError(ExitStatus status, const std::string& message)
        : std::runtime_error(message), status_(status) {}

    ExitStatus Status() const { return status_; }

private:
    ExitStatus status_;
};

} // namespace corvalen::cli
