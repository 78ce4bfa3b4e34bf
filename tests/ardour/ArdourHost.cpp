/*
 * Drives a separate Ardour process through files. Construction lays out a scratch folder, links
 * the plug-in into it and has Ardour's scanner find the plug-in's id. Each run then writes a Lua
 * case file, starts the program through the shell with a closed-in environment, and turns the
 * tab-separated report and the rendered files back into a Report. Runs of one host share that
 * folder, so a reopened session, or a look at its saved states, depends on an earlier run that
 * saved one.
 */
#include "tests/ardour/ArdourHost.h"

#include "cli/SoundFile.h"
#include "formats/dpf/Base64Text.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace corvalen::hosts {

namespace fs = std::filesystem;

namespace {

// Ardour may hang rather than fail when something is badly wrong; a step
// takes a few seconds, and one that takes this long is a failure even on a
// machine whose every core is busy.
constexpr int kStepTimeoutSeconds = 120;

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Escapes the two characters that would end or alter a quoted Lua string. A line break passes
// through unchanged, so the text has to be a single line.
std::string LuaString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A file that cannot be opened gives an empty string, not an error. Run relies on this: a process
// that died before writing its report simply yields no lines.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. A failed open leaves the stream in a failed state, so the one
// check after the write catches that too.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Gives the exit status, or -1 when the shell was ended by a signal or could not be started, so
// callers can take any nonzero result as failure.
int RunShell(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Empty fields between tabs are kept, so positions stay fixed, but an empty line gives no fields
// at all. Callers must check the count before indexing.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// The settings every run starts from. Ardour hides the Dummy backend unless
// told otherwise; the rest keeps a headless run from waiting on anything.
constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="verbose-plugin-scan" value="0"/>
    <Option name="discover-plugins-on-start" value="0"/>
    <Option name="periodic-safety-backups" value="0"/>
  </Config>
</Ardour>
)";

} // namespace

std::optional<std::string> ArdourHost::Missing()
{
    if (std::string(CORVALEN_ARDOUR_LUA).empty())
        return "ardour7-lua was not found when the tree was configured (Debian package ardour)";
    if (access(CORVALEN_ARDOUR_LUA, X_OK) != 0)
        return std::string(CORVALEN_ARDOUR_LUA) + " cannot be run";
    return std::nullopt;
}

// The render outlasts the input by the tail, rounded to whole frames: 384000 input frames at 48000
// Hz with a 0.5 s tail give 408000.
ArdourHost::ArdourHost(const PluginRef& plugin, double sampleRate, const Audio& input, double tailSeconds)
    : plugin_(plugin), rate_(sampleRate), inputFrames_(input.Frames()),
      renderFrames_(input.Frames() + static_cast<std::size_t>(std::llround(tailSeconds * sampleRate)))
{
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string; afterwards
    // it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "corvalen-ardour-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ / "home/.config/ardour7");
    fs::create_directories(root_ / "home/.cache");
    fs::create_directories(root_ / "home/.local/share");
    // Stays empty: Environment points the search path of every format not under test here.
    fs::create_directories(root_ / "none");
    fs::create_directories(root_ / "plugins");
    // The target is made absolute because a relative link would be resolved from the plugins
    // folder, not from the current directory.
    fs::create_symlink(fs::absolute(plugin_.file), root_ / "plugins" / plugin_.file.filename());
    WriteFile(root_ / "home/.config/ardour7/config", kConfig);
    input_ = root_ / "input.wav";
    cli::WriteAudio(input_.string(), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Comes last, as the scanner needs the home folders and the link to be in place.
    Scan();
}

ArdourHost::~ArdourHost()
{
    // The overload taking an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// Builds an env prefix for a shell command, so the settings reach that one process and leave the
// test's own environment alone. Only the path variable matching the plug-in's type names the
// folder with the link.
std::string ArdourHost::Environment() const
{
    const fs::path home = root_ / "home";
    const fs::path none = root_ / "none";
    const std::string plugins = (root_ / "plugins").string();
    auto searched = [&](const char* type) { return plugin_.type == type ? plugins : none.string(); };
    std::string env = "env";
    env += " HOME=" + Quote(home.string());
    env += " XDG_CONFIG_HOME=" + Quote((home / ".config").string());
    env += " XDG_CACHE_HOME=" + Quote((home / ".cache").string());
    env += " XDG_DATA_HOME=" + Quote((home / ".local/share").string());
    env += " LXVST_PATH=" + Quote(searched("LXVST"));
    env += " VST_PATH=" + Quote(none.string());
    env += " VST3_PATH=" + Quote(searched("VST3"));
    env += " LV2_PATH=" + Quote(searched("LV2"));
    env += " LADSPA_PATH=" + Quote(none.string());
    env += " LD_LIBRARY_PATH=" + Quote(CORVALEN_ARDOUR_LIB_DIR);
    // Run raises the counter before asking for the environment, so the log carries the same number
    // as that run's case and report files: prefix /tmp/calls gives /tmp/calls-1.txt for the first.
    if (!callLog_.empty())
        env += " CORVALEN_CALL_LOG=" + Quote(callLog_ + "-" + std::to_string(runs_) + ".txt");
    return env;
}

// Ardour 7 lists VST 2 and VST3 plug-ins from its cache only; its own
// scanners fill the cache, as the "scan for plug-ins" of its window does.
// The cache entry, one small XML file, holds the id Ardour gives the plug-in.
void ArdourHost::Scan()
{
    // For LV2 this is already the final value, since the function returns before any scanner is
    // started.
    uniqueId_ = plugin_.id;
    const bool vst2 = plugin_.type == "LXVST";
    if (!vst2 && plugin_.type != "VST3")
        return;
    const char* scanner = vst2 ? "ardour-vst-scanner" : "ardour-vst3-scanner";
    const fs::path log = root_ / "scan.txt";
    const fs::path scanned = root_ / "plugins" / plugin_.file.filename();
    const std::string command = Environment() + " " + Quote((fs::path(CORVALEN_ARDOUR_LIB_DIR) / scanner).string()) + " -f " +
        Quote(scanned.string()) + " >" + Quote(log.string()) + " 2>&1 </dev/null";
    if (RunShell(command) != 0)
        throw std::runtime_error(std::string(scanner) + " failed on " + plugin_.file.string() + ":\n" + Slurp(log));

    // The leading space matters: without it, the search for id=" would also match the end of
    // uid=".
    const std::string attribute = vst2 ? " id=\"" : " uid=\"";
    for (const auto& entry : fs::directory_iterator(root_ / "home/.cache/ardour7/vst")) {
        const std::string xml = Slurp(entry.path());
        const auto at = xml.find(attribute);
        if (at != std::string::npos) {
            const auto start = at + attribute.size();
            // The value runs from just past the opening quote to the next one. For uid="AB12" the
            // attribute text is six characters long, counting its space, and four characters are
            // taken.
            uniqueId_ = xml.substr(start, xml.find('"', start) - start);
            return;
        }
    }
    throw std::runtime_error(std::string(scanner) + " left no cache entry for " + plugin_.file.string() + ":\n" + Slurp(log));
}

Report ArdourHost::Play(const std::vector<Step>& steps)
{
    return Run("play", steps);
}

Report ArdourHost::Reopen(const std::vector<Step>& steps)
{
    return Run("reopen", steps);
}

namespace {

constexpr const char* kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each digit adds six bits, and a byte is taken off the top whenever eight are waiting. For
// "TWFu", T is 19 and W is 22, so bits is 1238 with 12 pending; shifting right by 4 gives 77, the
// letter M. Bits left over at the end are dropped.
std::string FromBase64(const std::string& text)
{
    std::string bytes;
    std::uint32_t bits = 0;
    int pending = 0;
    for (const char c : text) {
        // strchr also finds the terminating zero of the digit string, so a zero character is ruled
        // out first; it would otherwise count as digit 64.
        const char* digit = c ? std::strchr(kBase64Digits, c) : nullptr;
        if (!digit)
            continue; // padding and line breaks
        bits = (bits << 6) | static_cast<std::uint32_t>(digit - kBase64Digits);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            bytes += static_cast<char>((bits >> pending) & 0xFF);
        }
    }
    return bytes;
}

// Where Ardour keeps a VST3 plug-in's chunk in the session file: between
// these, inside the plug-in's <vst3> element.
constexpr std::string_view kChunkBegin = "<chunk>";
constexpr std::string_view kChunkEnd = "</chunk>";

} // namespace

std::vector<std::string> ArdourHost::SavedPluginStates() const
{
    std::vector<std::string> states;
    const fs::path session = root_ / "session";
    if (plugin_.type == "VST3") {
        const std::string xml = Slurp(session / "corvalen.ardour");
        for (std::size_t at = xml.find("<vst3 "); at != std::string::npos; at = xml.find("<vst3 ", at + 1)) {
            const std::size_t begin = xml.find(kChunkBegin, at);
            if (begin != std::string::npos) {
                const std::size_t from = begin + kChunkBegin.size();
                states.push_back(FromBase64(xml.substr(from, xml.find(kChunkEnd, from) - from)));
            }
        }
    } else if (fs::exists(session / "plugins")) {
        // The order of directory entries is unspecified, so with several state files a position in
        // the result does not identify a particular one.
        for (const auto& entry : fs::recursive_directory_iterator(session / "plugins"))
            if (entry.path().filename() == "state.ttl")
                states.push_back(Slurp(entry.path()));
    }
    return states;
}

void ArdourHost::EditSavedPluginStates(const std::function<void(std::string&)>& edit)
{
    const fs::path session = root_ / "session";
    if (plugin_.type == "VST3") {
        std::string xml = Slurp(session / "corvalen.ardour");
        for (std::size_t at = xml.find("<vst3 "); at != std::string::npos; at = xml.find("<vst3 ", at + 1)) {
            const std::size_t begin = xml.find(kChunkBegin, at);
            if (begin == std::string::npos)
                continue;
            const std::size_t from = begin + kChunkBegin.size();
            const std::size_t to = xml.find(kChunkEnd, from);
            std::string state = FromBase64(xml.substr(from, to - from));
            const std::size_t size = state.size();
            edit(state);
            // Thrown before the session file is written, so a rejected edit leaves the file on
            // disk as it was.
            if (state.size() != size)
                throw std::runtime_error("an edit of a VST3 chunk changed its length");
            // The replaced text lies after the element's start, so the position the search resumes
            // from stays valid even if the encoded length changes.
            xml.replace(from, to - from, Base64Text(reinterpret_cast<const std::uint8_t*>(state.data()), state.size()));
        }
        WriteFile(session / "corvalen.ardour", xml);
    } else if (fs::exists(session / "plugins")) {
        for (const auto& entry : fs::recursive_directory_iterator(session / "plugins"))
            if (entry.path().filename() == "state.ttl") {
                std::string state = Slurp(entry.path());
                edit(state);
                WriteFile(entry.path(), state);
            }
    }
}

// Serves both actions; only the action word in the case file tells the script which to do. A
// process that fails is reported in the Report's error, not thrown.
Report ArdourHost::Run(const std::string& action, const std::vector<Step>& steps)
{
    ++runs_;
    const std::string n = std::to_string(runs_);
    const fs::path caseFile = root_ / ("case-" + n + ".lua");
    const fs::path reportFile = root_ / ("report-" + n + ".txt");
    const fs::path outputFile = root_ / ("output-" + n + ".txt");

    std::ostringstream lua;
    // Seventeen significant digits bring a double back exactly. With the default six, frame
    // 1234567 would be written as 1.23457e+06 and land 3 frames late.
    lua.precision(17);
    lua << "return {\n"
        << "  action = " << LuaString(action) << ",\n"
        << "  dir = " << LuaString((root_ / "session").string()) << ", name = \"corvalen\",\n"
        << "  rate = " << rate_ << ",\n"
        << "  input = " << LuaString(input_.string()) << ",\n"
        << "  frames = " << inputFrames_ << ", render_frames = " << renderFrames_ << ",\n"
        << "  plugin = { type = " << LuaString(plugin_.type) << ", id = " << LuaString(plugin_.id)
        << ", uid = " << LuaString(uniqueId_) << " },\n"
        << "  report = " << LuaString(reportFile.string()) << ",\n"
        << "  steps = {\n";
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::Preset) {
            lua << "    { \"preset\", " << LuaString(step.preset) << " },\n";
        } else if (step.kind == Step::Kind::Automation) {
            lua << "    { \"automate\", " << step.index << ", {";
            for (const AutomationPoint& point : step.points)
                lua << " { " << point.frame << ", " << point.value << " },";
            lua << " } },\n";
        } else {
            lua << "    { \"parameter\", " << step.index << ", " << step.value << " },\n";
        }
    }
    lua << "  },\n}\n";
    WriteFile(caseFile, lua.str());

    // timeout asks the process to stop at the limit and kills it 5 s later if it is still there.
    // Both output streams go to one file, and input from /dev/null means a prompt cannot block the
    // run.
    const std::string command = "cd " + Quote(root_.string()) + " && " + Environment() + " timeout -k 5 " +
        std::to_string(kStepTimeoutSeconds) + " " + Quote(CORVALEN_ARDOUR_LUA) + " " + Quote(CORVALEN_ARDOUR_SCRIPT) + " " +
        Quote(caseFile.string()) + " >" + Quote(outputFile.string()) + " 2>&1 </dev/null";
    const int status = RunShell(command);

    Report report;
    report.output = Slurp(outputFile);
    // 124 is the status timeout itself returns when the limit was reached.
    if (status == 124)
        report.error = "ardour7-lua hung: stopped after " + std::to_string(kStepTimeoutSeconds) + " s";
    else if (status != 0)
        report.error = "ardour7-lua exited with status " + std::to_string(status);
    // What the script had reported by then, for a failure message: a killed
    // process leaves its printed output unflushed, the report is line by line.
    report.output += "\n--- the script's report:\n" + Slurp(reportFile);
    // Read even after a bad exit status, so results from before the failure are kept and an error
    // line from the script replaces the plainer status message. Lines with too few fields are
    // passed over.
    std::istringstream lines(Slurp(reportFile));
    std::string line;
    std::vector<std::string> renderFiles;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f.empty())
            continue;
        if (f[0] == "engine") {
            report.started = true;
        } else if (f[0] == "preset" && f.size() >= 3) {
            report.presetLabels.push_back(f[2]);
        } else if (f[0] == "parameter" && f.size() >= 4) {
            report.parameters.push_back(std::strtod(f[3].c_str(), nullptr));
        } else if (f[0] == "render" && f.size() >= 3) {
            renderFiles = {f[1], f[2]};
        } else if (f[0] == "done") {
            report.done = true;
        } else if (f[0] == "error") {
            // The message runs to the end: a Lua traceback spans lines.
            report.error = line.substr(6);
            // Uses up the remaining lines, which also ends the outer loop, so no line of a
            // traceback is mistaken for a report entry.
            while (std::getline(lines, line))
                report.error += "\n" + line;
        }
    }
    // Otherwise the render keeps no channels, so check done before using it. Each file supplies
    // its first channel, in the order the report names them.
    if (report.done && renderFiles.size() == 2) {
        report.render.sampleRate = rate_;
        for (const std::string& file : renderFiles) {
            const Audio side = cli::ReadAudio(file);
            report.render.channels.push_back(side.channels.at(0));
        }
    }
    return report;
}

} // namespace corvalen::hosts
