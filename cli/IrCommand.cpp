// corvalen ir OUT: its options; the rendering is ImpulseResponse's, which
// the demo shares.

#include "cli/Command.h"
#include "cli/ImpulseResponse.h"
#include "cli/SetupOptions.h"
#include "cli/Text.h"
#include "cli/Units.h"

#include <optional>
#include <string>

namespace corvalen::cli {

namespace {

// The quantities stay text until Run converts them, after the command line has been parsed, so a
// wrong unit or range is reported then, under the option's own name.
class Ir final : public Command {
public:
    explicit Ir(CLI::App& tool) : Command(tool, "ir", "render the impulse response and report its decay")
    {
        CLI::App& options = Parser();
        options.add_option("OUT", request_.output, "output file; float samples")->required();
        options.add_option("--rate", rate_, "sample rate in Hz, 8000 to 384000")->type_name("HZ")->capture_default_str();
        options.add_option("--seconds", seconds_, "whole length; default: until 100 dB below the peak, at most 60 s")->type_name("SECONDS");
        options.add_option("--tail", tail_, "or the length after the impulse, as render's --tail")->type_name("SECONDS");
        setup_.AddTo(options);
        options.add_flag("-q,--quiet", request_.quiet, "print nothing but errors and warnings");
    }

    void TakeWords(std::vector<std::string>& words) override { setup_.TakeParameters(words, Parser()); }

    void Run() override
    {
        request_.setup = setup_.Setup();
        request_.sampleRate = ParseQuantity("--rate", rate_, "Hz");
        // An option left out does not touch the request, which keeps the default ImpulseRequest
        // gives the field. Both lengths are bounded by zero and kLongestSeconds.
        if (seconds_)
            request_.seconds = ParseQuantity("--seconds", *seconds_, "s", QuantityRange{0.0, kLongestSeconds});
        if (tail_)
            request_.tailSeconds = ParseQuantity("--tail", *tail_, "s", QuantityRange{0.0, kLongestSeconds});
        WriteImpulseResponse(request_);
    }

private:
    ImpulseRequest request_;
    SetupOptions setup_;
    // Starts as the text of the request's own default rate, so the default shown in the help and
    // the one parsed in Run are the same number. request_ has to stay declared above it, since
    // members are initialised in declaration order.
    std::string rate_ = Format("%g", request_.sampleRate);
    std::optional<std::string> seconds_;
    std::optional<std::string> tail_;
};

} // namespace

std::unique_ptr<Command> MakeIrCommand(CLI::App& tool)
{
    return std::make_unique<Ir>(tool);
}

} // namespace corvalen::cli
