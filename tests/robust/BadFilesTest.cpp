// The built corvalen renderer against files that are not what they claim:
// empty, cut short or corrupt WAV and FLAC, headers with 0 Hz or absurd
// rates, no frames, eight channels, files that are not sound at all, and
// outputs that cannot be written. Each must end in one clear line on stderr
// and a non-zero status, with every file in the directory exactly as before:
// no partial output, no temporary left over, the input untouched.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void PutU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutU16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// A 16-bit PCM WAV written byte by byte, so that its header can say things
// no library would write.
Bytes Wav(std::uint32_t rate, std::uint16_t channels, std::uint32_t frames, std::uint16_t formatTag = 1)
{
    const std::uint16_t align = static_cast<std::uint16_t>(channels * 2);
    Bytes data;
    std::uint32_t seed = 7;
    for (std::uint32_t n = 0; n < frames * channels; ++n) {
        seed = seed * 1664525u + 1013904223u;
        PutU16(data, static_cast<std::uint16_t>(seed >> 20));
    }
    Bytes b = {'R', 'I', 'F', 'F'};
    PutU32(b, static_cast<std::uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt "))
        b.push_back(static_cast<unsigned char>(c));
    PutU32(b, 16);
    PutU16(b, formatTag);
    PutU16(b, channels);
    PutU32(b, rate);
    PutU32(b, rate * align);
    PutU16(b, align);
    PutU16(b, 16);
    for (char c : std::string("data"))
        b.push_back(static_cast<unsigned char>(c));
    PutU32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The same as RF64, whose sizes are in its ds64 chunk, 64 bits each, with
// 0xFFFFFFFF in the RIFF and data sizes; the header claims `claimedFrames`.
Bytes Rf64(std::uint32_t rate, std::uint16_t channels, std::uint32_t frames, std::uint64_t claimedFrames)
{
    const Bytes wav = Wav(rate, channels, frames);
    const std::uint64_t claimedBytes = claimedFrames * channels * 2;
    Bytes b = {'R', 'F', '6', '4'};
    PutU32(b, 0xFFFFFFFFu);
    for (char c : std::string("WAVEds64"))
        b.push_back(static_cast<unsigned char>(c));
    PutU32(b, 28);
    for (const std::uint64_t size : {claimedBytes + 72, claimedBytes, claimedFrames}) {
        PutU32(b, static_cast<std::uint32_t>(size));
        PutU32(b, static_cast<std::uint32_t>(size >> 32));
    }
    PutU32(b, 0); // no table
    b.insert(b.end(), wav.begin() + 12, wav.begin() + 40); // fmt, and "data"
    PutU32(b, 0xFFFFFFFFu);
    b.insert(b.end(), wav.begin() + 44, wav.end());
    return b;
}

// A real sound file through libsndfile, a second of noise by default.
void Sound(const fs::path& path, int format, int channels, sf_count_t frames = 44100)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frame(channels);
    std::uint32_t seed = 11;
    for (sf_count_t n = 0; n < frames; ++n) {
        for (float& x : frame) {
            seed = seed * 1664525u + 1013904223u;
            x = 0.5f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
        }
        sf_writef_float(file, frame.data(), 1);
    }
    sf_close(file);
}

void Cut(const fs::path& path, std::size_t keep)
{
    Bytes b = Read(path);
    b.resize(std::min(keep, b.size()));
    Write(path, b);
}

// FLAC keeps the rate in 20 bits of its first metadata block, at byte 18.
void SetFlacRate(const fs::path& path, std::uint32_t rate)
{
    Bytes b = Read(path);
    ASSERT_GT(b.size(), 21u);
    ASSERT_EQ(std::memcmp(b.data(), "fLaC", 4), 0);
    b[18] = static_cast<unsigned char>(rate >> 12);
    b[19] = static_cast<unsigned char>(rate >> 4);
    b[20] = static_cast<unsigned char>((b[20] & 0x0F) | ((rate & 0x0F) << 4));
    Write(path, b);
}

struct ToolRun {
    int status = -1;
    std::string err;
};

// corvalen from inside dir, with a limit on the size of any file it writes
// when fileLimit is non-zero (a disk that fills up mid-write).
ToolRun Corvalen(const fs::path& dir, const std::vector<std::string>& args, rlim_t fileLimit = 0)
{
    const fs::path errPath = dir.parent_path() / (dir.filename().string() + ".stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(null, 1);
        if (fileLimit) {
            signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            const rlimit limit{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        std::string tool = CORVALEN_TOOL;
        argv.push_back(tool.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ToolRun run;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    std::ifstream in(errPath);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(errPath);
    return run;
}

// Every file under dir, hidden ones included, with its bytes.
std::map<std::string, Bytes> Snapshot(const fs::path& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? Read(entry.path()) : Bytes{};
    return files;
}

struct BadFile {
    const char* name;
    std::function<void(const fs::path& dir)> make;
    std::vector<std::string> args;
    int status;
    const char* message;
    rlim_t fileLimit = 0;
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class BadFiles : public ::testing::TestWithParam<BadFile> {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/corvalen-badfiles-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_P(BadFiles, OneClearLineNonZeroStatusAndEveryFileAsBefore)
{
    const BadFile& bad = GetParam();
    bad.make(dir_);
    const auto before = Snapshot(dir_);

    const ToolRun run = Corvalen(dir_, bad.args, bad.fileLimit);

    EXPECT_EQ(run.status, bad.status) << run.err;
    EXPECT_EQ(run.err.rfind("corvalen: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const auto after = Snapshot(dir_);
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name)) << "left behind: " << name;
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << "removed: " << name;
        EXPECT_TRUE(after.at(name) == bytes) << "changed: " << name;
    }
}

const std::vector<std::string> kRenderWav = {"render", "in.wav", "out.wav"};
const std::vector<std::string> kRenderFlac = {"render", "in.flac", "out.wav"};
constexpr int kInput = 3;
constexpr int kOutput = 4;

auto WavFile(Bytes bytes)
{
    return [bytes](const fs::path& dir) { Write(dir / "in.wav", bytes); };
}

auto Flac(std::function<void(const fs::path&)> spoil, int channels = 2, sf_count_t frames = 44100)
{
    return [=](const fs::path& dir) {
        Sound(dir / "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, channels, frames);
        spoil(dir / "in.flac");
    };
}

void Keep(const fs::path&) {}

const BadFile kBadFiles[] = {
    {"EmptyWav", WavFile({}), kRenderWav, kInput, "in.wav: not a sound file that can be read"},
    {"EmptyFlac", [](const fs::path& dir) { Write(dir / "in.flac", {}); }, kRenderFlac, kInput,
     "in.flac: not a sound file that can be read"},
    {"WavHeaderCut", [](const fs::path& dir) { Write(dir / "in.wav", Wav(44100, 2, 1000)); Cut(dir / "in.wav", 30); },
     kRenderWav, kInput, "in.wav: not a sound file that can be read"},
    {"WavDataCut", [](const fs::path& dir) { Write(dir / "in.wav", Wav(44100, 2, 44100)); Cut(dir / "in.wav", 44 + 4 * 20000); },
     kRenderWav, kInput, "in.wav: truncated: its header declares 176400 bytes of audio, the file holds 80000"},
    // 2^31 frames claimed, 4800 there: libsndfile takes the 4800 without a word.
    {"Rf64ClaimsMoreThanItHolds", WavFile(Rf64(44100, 2, 4800, std::uint64_t{1} << 31)), kRenderWav, kInput,
     "in.wav: truncated: its header declares 8589934592 bytes of audio, the file holds 19200"},
    {"FlacHeaderCut", Flac([](const fs::path& f) { Cut(f, 20); }), kRenderFlac, kInput,
     "in.flac: not a sound file that can be read"},
    {"FlacFramesCut", Flac([](const fs::path& f) { Cut(f, fs::file_size(f) / 2); }), kRenderFlac, kInput,
     "in.flac: read failed"},
    {"WavUnknownEncoding", WavFile(Wav(44100, 2, 1000, 0x7777)), kRenderWav, kInput,
     "in.wav: not a sound file that can be read"},
    {"FlacFramesCorrupt", Flac([](const fs::path& f) {
         Bytes b = Read(f);
         for (std::size_t i = b.size() / 3; i < b.size() / 3 + 200; ++i)
             b[i] ^= 0x5A;
         Write(f, b);
     }),
     kRenderFlac, kInput, "in.flac: read failed"},
    {"WavZeroHz", WavFile(Wav(0, 2, 1000)), kRenderWav, kInput, "in.wav: not a sound file that can be read"},
    {"FlacZeroHz", Flac([](const fs::path& f) { SetFlacRate(f, 0); }), kRenderFlac, kInput,
     "in.flac: not a sound file that can be read"},
    // Rendered at face value, a billion frames a second would make the tail
    // run for hours.
    {"WavRateOfABillion", WavFile(Wav(1000000000, 2, 1000)), kRenderWav, kInput,
     "in.wav: sample rate 1000000000 Hz is outside 8000 to 384000 Hz"},
    {"WavRateOfOneHz", WavFile(Wav(1, 2, 1000)), kRenderWav, kInput, "in.wav: sample rate 1 Hz is outside"},
    {"FlacLargestRate", Flac([](const fs::path& f) { SetFlacRate(f, 0xFFFFF); }), kRenderFlac, kInput,
     "in.flac: sample rate 1048575 Hz is outside"},
    {"WavZeroFrames", WavFile(Wav(44100, 2, 0)), kRenderWav, kInput, "in.wav: has no audio frames"},
    // libsndfile does not take back the empty FLAC it writes.
    {"FlacZeroFrames", Flac(Keep, 2, 0), kRenderFlac, kInput, "in.flac: not a sound file that can be read"},
    {"WavEightChannels", WavFile(Wav(44100, 8, 1000)), kRenderWav, kInput, "in.wav: has 8 channels"},
    {"FlacEightChannels", Flac(Keep, 8), kRenderFlac, kInput, "in.flac: has 8 channels"},
    {"RandomBytes", [](const fs::path& dir) {
         Bytes b(4096);
         std::uint32_t seed = 3;
         for (unsigned char& c : b)
             c = static_cast<unsigned char>((seed = seed * 1664525u + 1013904223u) >> 24);
         Write(dir / "in.flac", b);
     },
     kRenderFlac, kInput, "in.flac: not a sound file that can be read"},
    {"RiffButNotWave", [](const fs::path& dir) {
         Bytes b = {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'};
         b.resize(108);
         Write(dir / "in.wav", b);
     },
     kRenderWav, kInput, "in.wav: not a sound file that can be read"},
    {"AProgram", [](const fs::path& dir) { fs::copy_file(CORVALEN_TOOL, dir / "in.flac"); }, kRenderFlac, kInput,
     "in.flac: not a sound file that can be read"},
    {"OutputIsADirectory", [](const fs::path& dir) {
         Sound(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2);
         fs::create_directory(dir / "out.wav");
     },
     kRenderWav, kOutput, "cannot write out.wav"},
    {"OutputUnderAFile", [](const fs::path& dir) { Sound(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2); },
     {"render", "in.wav", "in.wav/out.wav"}, kOutput, "cannot write in.wav/out.wav"},
    // Not even root may create files here.
    {"OutputWhereNoFileCanBe", [](const fs::path& dir) { Sound(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2); },
     {"render", "in.wav", "/proc/corvalen-out.wav"}, kOutput, "cannot write /proc/corvalen-out.wav"},
    // The disk fills up half way through the output.
    {"OutputDiskFull", [](const fs::path& dir) { Sound(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 441000); },
     kRenderWav, kOutput, "out.wav: write failed", 1 << 20},
};

// What the truncation checks must not refuse: the same files whole.
TEST(WholeFiles, AreRendered)
{
    char name[] = "/tmp/corvalen-wholefiles-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path dir = name;
    for (const auto& [file, bytes] : {std::pair{"in.wav", Wav(44100, 2, 4800)}, std::pair{"in.rf64", Rf64(44100, 2, 4800, 4800)}}) {
        Write(dir / file, bytes);
        const ToolRun run = Corvalen(dir, {"render", file, "out.wav", "--tail", "0"});
        EXPECT_EQ(run.status, 0) << file << ": " << run.err;
        EXPECT_EQ(run.err, "") << file;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Renderer, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

} // namespace
