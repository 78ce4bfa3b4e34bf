// vst2-probe MODULE REPORT AUDIO
//
// Loads a VST 2 module the way a host does, runs one fixed session of host
// calls on it and writes down what it saw: REPORT gets one line per
// observation (record fields, texts with the bytes they took, answers to
// queries), AUDIO the raw 32-bit float output of every processing call.
// Built for each target, the same session on the same module source must give
// the same files byte for byte. Only host calls are made, so any effect can
// be probed; editor calls are skipped for effects that announce an editor.

#include "hosts/vst2/Host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace {

using vst2::VstInt32;

// Copies the bytes instead of casting the pointer, which the aliasing rules forbid.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Borrows the effect and both open files; main owns them and must keep them alive until run()
// returns. The effect must be valid, because the constructor reads its record at once.
class Session {
public:
    Session(vst2::Effect& fx, std::FILE* report, std::FILE* audio)
        : fx_(fx), report_(report), audio_(audio)
    {
        const vst2::AEffect& e = *fx.record();
        // At least two, because impulse() and render() index channels 0 and 1 even for a mono
        // effect. One input and one output still give two buffers each way.
        channels_ = std::max({e.numInputs, e.numOutputs, 2});
    }

    // The order is part of the session, since each step inherits the effect's state from the last:
    // "fresh" parameters are read before any program change, and the chunks save the settings that
    // the noise rounds leave behind.
    void run()
    {
        record();
        identity();
        parameters("fresh");
        programs();
        audioPaths();
        chunks();
    }

private:
    void line(const std::string& key, const std::string& value)
    {
        std::fprintf(report_, "%s: %s\n", key.c_str(), value.c_str());
    }

    void number(const std::string& key, long long value) { line(key, std::to_string(value)); }

    // Nine significant digits identify a float, and the bit pattern also separates values that
    // print alike, such as different NaNs. 0.9f gives "0.899999976 (3f666666)".
    void real(const std::string& key, float value)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%.9g (%08x)", value, static_cast<unsigned>(bitsOf(value)));
        line(key, text);
    }

    // The tail starts with the closing quote. A module that writes "Gain" and its terminator and
    // answers 0 gives "'Gain' written 5 result 0"; one that leaves the buffer alone gives "''
    // written 0 unterminated result 0".
    void text(const std::string& key, VstInt32 opcode, VstInt32 index = 0)
    {
        const vst2::Text t = fx_.text(opcode, index);
        char tail[64];
        std::snprintf(tail, sizeof tail, "' written %d%s result %lld", t.written, t.terminated ? "" : " unterminated", static_cast<long long>(t.result));
        line(key, "'" + t.text + tail);
    }

    void record()
    {
        const vst2::AEffect& e = *fx_.record();
        char id[16];
        std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(e.uniqueID));
        number("numPrograms", e.numPrograms);
        number("numParams", e.numParams);
        number("numInputs", e.numInputs);
        number("numOutputs", e.numOutputs);
        number("flags", e.flags);
        line("uniqueID", id);
        number("version", e.version);
        number("initialDelay", e.initialDelay);
        real("ioRatio", e.ioRatio);
        number("has process", e.process != nullptr);
        number("has processReplacing", e.processReplacing != nullptr);
        number("has processDoubleReplacing", e.processDoubleReplacing != nullptr);
    }

    void identity()
    {
        text("effectName", vst2::effGetEffectName);
        text("vendorString", vst2::effGetVendorString);
        text("productString", vst2::effGetProductString);
        number("vendorVersion", fx_.dispatch(vst2::effGetVendorVersion));
        number("plugCategory", fx_.dispatch(vst2::effGetPlugCategory));
        number("vstVersion", fx_.dispatch(vst2::effGetVstVersion));
        number("tailSize", fx_.dispatch(vst2::effGetTailSize));
        for (const char* query : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "bypass", "1in1out", "2in2out", "plugAsChannelInsert", ""}) {
            // effCanDo takes a plain void pointer, so the module gets a writable copy and not the
            // literal.
            std::string copy = query;
            number(std::string("canDo '") + query + "'", fx_.dispatch(vst2::effCanDo, 0, 0, copy.data()));
        }
        // 15 and 16 lie on either side of the end of a 16-program bank, and -1 lies below its
        // start.
        for (VstInt32 p : {0, 15, 16, -1})
            text("programNameIndexed " + std::to_string(p), vst2::effGetProgramNameIndexed, p);
        void* chunk = nullptr;
        // Only the answered size is reported here; chunks() writes out the bytes.
        number("getChunk", fx_.dispatch(vst2::effGetChunk, 0, 0, &chunk));
        for (VstInt32 opcode : {vst2::effGetParameterProperties, vst2::effGetInputProperties, vst2::effGetOutputProperties}) {
            // Room for the largest of these property records, zeroed.
            std::vector<char> properties(512, 0);
            number("properties opcode " + std::to_string(opcode), fx_.dispatch(opcode, 0, 0, properties.data()));
        }
        if (!(fx_.record()->flags & vst2::effFlagsHasEditor)) {
            void* rect = nullptr;
            number("editGetRect", fx_.dispatch(vst2::effEditGetRect, 0, 0, &rect));
            number("editOpen", fx_.dispatch(vst2::effEditOpen));
        }
    }

    void parameters(const std::string& when)
    {
        const VstInt32 count = fx_.record()->numParams;
        // Runs one index past each end, so the report also shows how bad indices are answered.
        // With three parameters the texts are asked for -1 to 3, but values and canBeAutomated
        // only for 0 to 2.
        for (VstInt32 i = -1; i <= count; ++i) {
            const std::string key = when + " param " + std::to_string(i);
            text(key + " name", vst2::effGetParamName, i);
            text(key + " label", vst2::effGetParamLabel, i);
            text(key + " display", vst2::effGetParamDisplay, i);
            if (i >= 0 && i < count) {
                real(key + " value", fx_.parameter(i));
                number(key + " canBeAutomated", fx_.dispatch(vst2::effCanBeAutomated, i));
            }
        }
    }

    void program(const std::string& key)
    {
        number(key + " program", fx_.program());
        text(key + " programName", vst2::effGetProgramName);
    }

    void programs()
    {
        program("fresh");
        // The current program is read back after each request, so the report shows whether 16 and
        // -1 were ignored, clamped or taken. The list ends on 5, which the rename below relies on.
        for (VstInt32 p : {5, 16, -1, 2, 5}) {
            fx_.setProgram(p);
            program("after setProgram " + std::to_string(p));
        }
        // These 29 characters exceed VST 2's limit of 24 for a program name, so the report shows
        // where the effect cuts them, if it does. Going to 2 and back then shows whether the new
        // name stayed with program 5.
        fx_.setProgramName("Thirty characters of a name..");
        program("renamed 5");
        fx_.setProgram(2);
        program("back to 2");
        fx_.setProgram(5);
        program("back to 5");
        fx_.setProgram(15);
        fx_.setProgramName("Exactly twenty-four char");
        program("renamed 15");
        fx_.setProgram(8);
        fx_.setProgramName("");
        program("emptied 8");
        if (fx_.record()->numParams > 0) {
            fx_.setParameter(0, 0.9f);
            real("param 0 set to 0.9", fx_.parameter(0));
            // Selecting the program that is already current shows whether the effect reloads its
            // stored values or keeps the 0.9 just set.
            fx_.setProgram(fx_.program());
            real("param 0 after the same program again", fx_.parameter(0));
        }
        fx_.setProgram(0);
        parameters("program 0");
    }

    // Buffers sized for the effect's pins, at least stereo.
    struct Buffers {
        std::vector<std::vector<float>> in, out;
        std::vector<float*> inPtr, outPtr;
        // All samples start at zero. The pointers refer to the inner vectors' storage, so those
        // vectors must not be resized, and a copy of this struct would still point into the
        // original.
        Buffers(int channels, int frames)
            : in(channels, std::vector<float>(frames)), out(channels, std::vector<float>(frames))
        {
            for (int c = 0; c < channels; ++c) {
                inPtr.push_back(in[c].data());
                outPtr.push_back(out[c].data());
            }
        }
    };

    // Runs the input through processReplacing in blocks of the given sizes
    // (repeated) and appends every output channel to the audio file.
    void render(const std::string& key, Buffers& b, const std::vector<int>& blocks)
    {
        // Every channel has the same length, so the first one stands for all.
        const int frames = static_cast<int>(b.in[0].size());
        for (auto& channel : b.out)
            std::fill(channel.begin(), channel.end(), 1.0f);
        int done = 0;
        // The block list repeats until the input is used up, and the last block is cut to fit. For
        // 3000 frames and blocks 1, 37, 256, 700, 64 (1058 a cycle), two cycles and three more
        // blocks reach 2410, so the final 700 becomes 590.
        for (std::size_t k = 0; done < frames; ++k) {
            const int n = std::min(blocks[k % blocks.size()], frames - done);
            std::vector<float*> in, out;
            for (int c = 0; c < channels_; ++c) {
                in.push_back(b.inPtr[c] + done);
                out.push_back(b.outPtr[c] + done);
            }
            fx_.processReplacing(in.data(), out.data(), n);
            done += n;
        }
        double energy = 0.0;
        for (auto& channel : b.out) {
            // Channels are written whole, one after another, not interleaved. Outputs were filled
            // with 1.0 beforehand, so a channel the effect never writes shows up as ones and adds
            // one per frame to the energy.
            std::fwrite(channel.data(), sizeof(float), channel.size(), audio_);
            for (float v : channel)
                energy += static_cast<double>(v) * v;
        }
        char summary[96];
        std::snprintf(summary, sizeof summary, "%d frames, energy %.6e, first %a %a %a", frames, energy, b.out[0][0], b.out[0][1], b.out[1][0]);
        line(key, summary);
    }

    void impulse(const std::string& key)
    {
        // 8192 frames in blocks of 512 make 16 calls. The two inputs get different levels, so
        // swapped or summed channels show in the output.
        Buffers b(channels_, 8192);
        b.in[0][0] = 1.0f;
        b.in[1][0] = 0.5f;
        render(key, b, {512});
    }

    void audioPaths()
    {
        // The accumulating call: a host that still uses it expects its
        // buffers summed into, or at least not overwritten by garbage.
        {
            Buffers b(channels_, 64);
            for (auto& channel : b.in)
                std::fill(channel.begin(), channel.end(), 0.25f);
            for (auto& channel : b.out)
                std::fill(channel.begin(), channel.end(), 0.5f);
            // Called before the first resume. Effect::process does nothing when the record has no
            // such function, so the line below then reports 1 as well.
            fx_.process(b.inPtr.data(), b.outPtr.data(), 64);
            bool unchanged = true;
            for (auto& channel : b.out)
                for (float v : channel)
                    unchanged = unchanged && v == 0.5f;
            number("process leaves outputs unchanged", unchanged);
        }

        fx_.resume();
        impulse("impulse, no rate given");
        fx_.suspend();

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Each rate is set while the effect is suspended and takes part in the next resume. The
        // ordinary 44100 comes last, to show how the effect sounds after the odd, NaN and infinite
        // rates.
        for (float rate : {48000.0f, 44100.9f, 96000.0f, nan, inf, 7999.0f, 384000.0f, 44100.0f}) {
            char key[64];
            std::snprintf(key, sizeof key, "impulse after resume at %.1f", rate);
            fx_.setSampleRate(rate);
            fx_.resume();
            impulse(key);
            fx_.suspend();
        }

        // Noise with parameters moving between blocks of uneven sizes.
        fx_.setSampleRate(44100.0f);
        fx_.resume();
        // A fixed seed and wrapping unsigned arithmetic give the same sequence on every target.
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24 for a
            // value from 0 up to but not including 1. The first call gives seed 87628868, then
            // 342300 / 16777216, about 0.0204.
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        const VstInt32 count = fx_.record()->numParams;
        // Parameters change once a round, before its first block. The effect is not suspended
        // between rounds, so a tail can run on into the next one. Parameters and samples draw from
        // one sequence, so changing the number of either shifts everything after it.
        for (int round = 0; round < 4; ++round) {
            for (VstInt32 i = 0; i < count; ++i)
                fx_.setParameter(i, next());
            Buffers b(channels_, 3000);
            for (auto& channel : b.in)
                for (float& v : channel)
                    v = next() * 2.0f - 1.0f;
            char key[32];
            std::snprintf(key, sizeof key, "noise round %d", round);
            render(key, b, {1, 37, 256, 700, 64});
        }
        parameters("after noise");
        fx_.suspend();
    }

    static std::string Hex(const std::vector<std::uint8_t>& bytes)
    {
        std::string hex;
        // Two digits and the terminator; a byte of 10 becomes "0a".
        char digits[3];
        for (const std::uint8_t b : bytes) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        return hex;
    }

    // The state as chunks, when the effect saves it so: the bytes themselves
    // (every target must write the same), what a damaged one is answered,
    // and the sound after the bank is restored over other settings.
    void chunks()
    {
        if (!(fx_.record()->flags & vst2::effFlagsProgramChunks))
            return;
        fx_.setSampleRate(44100.0f);
        fx_.resume();
        // Effect::chunk copies the bytes out, so the bank stays intact even if the effect reuses
        // its buffer for the program chunk.
        const std::vector<std::uint8_t> bank = fx_.chunk(false);
        const std::vector<std::uint8_t> program = fx_.chunk(true);
        line("bank chunk", Hex(bank));
        line("program chunk", Hex(program));
        impulse("impulse with the saved settings");
        fx_.suspend();

        // Moves the settings and the current program away from what was saved, so that a restore
        // that does nothing can be told from one that works.
        for (VstInt32 i = 0; i < fx_.record()->numParams; ++i)
            fx_.setParameter(i, 0.25f);
        fx_.setProgram(3);
        // Flips the lowest bit of the middle byte, byte 50 of a 100-byte bank. An empty bank stays
        // empty and is handed over as a null pointer with size 0.
        std::vector<std::uint8_t> damaged = bank;
        if (!damaged.empty())
            damaged[damaged.size() / 2] ^= 1;
        number("damaged bank chunk answer", fx_.setChunk(damaged, false));
        // The intact bank follows the damaged one, so whatever that left behind is overwritten if
        // the effect accepts this. The program chunk afterwards goes to whichever program is then
        // current.
        number("bank chunk answer", fx_.setChunk(bank, false));
        number("program after the bank chunk", fx_.program());
        number("program chunk answer", fx_.setChunk(program, true));
        fx_.resume();
        impulse("impulse after the bank chunk");
        fx_.suspend();
    }

    vst2::Effect& fx_;
    std::FILE* report_;
    std::FILE* audio_;
    int channels_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vst2-probe MODULE REPORT AUDIO\n");
        return 2;
    }
    try {
        vst2::Effect fx(argv[1]);
        if (!fx.valid()) {
            std::fprintf(stderr, "%s: the entry gave no effect\n", argv[1]);
            return 1;
        }
        // Binary mode keeps Windows from turning line ends into two bytes, which would make the
        // reports differ between targets.
        std::FILE* report = std::fopen(argv[2], "wb");
        std::FILE* audio = std::fopen(argv[3], "wb");
        if (!report || !audio) {
            std::fprintf(stderr, "cannot write %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        Session(fx, report, audio).run();
        // Closes before the last line is written, so a report without "closed" means the session
        // or effClose did not finish. The destructor's own close then finds no record and does
        // nothing.
        fx.close();
        std::fprintf(report, "closed\n");
        // fclose writes out what is still buffered, so a full disk may show up only here.
        const bool ok = std::fclose(report) == 0 && std::fclose(audio) == 0;
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
