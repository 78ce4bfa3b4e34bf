// What vst2-probe saw of the module on each target. The probe is one host
// source built for Linux, 32-bit and 64-bit Windows; the Windows runs happen
// under Wine. Here each report is held to what a host must see, and the
// agreement tests (diff and cmp in CMakeLists.txt) hold the Windows reports
// and audio to the Linux ones byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the text report saved for each probe target and checks it against expected answers. The
// target list comes from the build and is split at commas, and each name becomes a test parameter
// that selects one report file. SetUp turns that file into a map of keys and values, and the tests
// look values up by key, so the order of lines in the report does not matter here. Nothing is run
// at this point: the reports must exist before the tests start.
std::vector<std::string> Targets()
{
    std::vector<std::string> targets;
    std::stringstream list(CORVALEN_PROBE_TARGETS);
    for (std::string t; std::getline(list, t, ',');)
        targets.push_back(t);
    return targets;
}

class ProbeReport : public ::testing::TestWithParam<std::string> {
protected:
    // Splits at the first ": ", so "numPrograms: 16" gives the key "numPrograms" and the value
    // "16". A line without that separator becomes a key with an empty value, and a repeated key
    // keeps its last value. A missing file is a fatal failure, after which GoogleTest does not run
    // the test body.
    void SetUp() override
    {
        const std::string path = std::string(CORVALEN_PROBE_DIR) + "/" + GetParam() + ".txt";
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << "no report at " << path;
        for (std::string line; std::getline(file, line);) {
            const auto colon = line.find(": ");
            lines[colon == std::string::npos ? line : line.substr(0, colon)] =
                colon == std::string::npos ? "" : line.substr(colon + 2);
        }
    }

    // A key that is absent gives a marker instead of an empty string, because an empty value is a
    // real answer: "closed" is expected with one.
    std::string at(const std::string& key)
    {
        const auto found = lines.find(key);
        return found == lines.end() ? "<missing>" : found->second;
    }

    std::map<std::string, std::string> lines;
};

TEST_P(ProbeReport, HostSeesTheRecordAndTheAnswers)
{
    // Values are compared as printed text. Flags 56 is 8 + 16 + 32, the three flags of the record
    // added up, and the written counts include the terminator, so a name cut to 24 characters
    // shows 25. Rows with "after", "renamed" or "back to" depend on earlier steps of the same
    // probe run.
    const std::pair<const char*, const char*> expected[] = {
        {"numPrograms", "16"},
        {"numParams", "8"},
        {"numInputs", "2"},
        {"numOutputs", "2"},
        {"flags", "56"},
        {"uniqueID", "61736461"},
        {"version", "1"},
        {"has processDoubleReplacing", "0"},
        {"effectName", "'Corvalen VST' written 13 result 1"},
        {"vendorString", "'Varnhold' written 9 result 1"},
        {"productString", "'Corvalen VST v0.1' written 18 result 1"},
        {"vendorVersion", "8008"},
        {"plugCategory", "1"},
        {"vstVersion", "2300"},
        {"tailSize", "0"},
        {"canDo 'bypass'", "0"},
        {"getChunk", "960"},
        {"programNameIndexed 0", "'--- 1' written 6 result 1"},
        {"programNameIndexed 15", "'--- 16' written 7 result 1"},
        {"programNameIndexed 16", "'' written 0 unterminated result 0"},
        {"programNameIndexed -1", "'' written 0 unterminated result 0"},
        {"editOpen", "0"},
        {"fresh param 0 display", "'75.000' written 7 result 0"},
        {"fresh param 1 display", "'3.699' written 6 result 0"},
        {"fresh param 3 name", "'Input BW' written 9 result 0"},
        {"fresh param 4 display", "'-9.000' written 7 result 0"},
        {"fresh param 7 label", "'dB' written 3 result 0"},
        {"fresh param -1 name", "'error' written 6 result 0"},
        {"fresh param 8 display", "'0.000' written 6 result 0"},
        {"fresh programName", "'--- 1' written 6 result 0"},
        {"after setProgram 5 programName", "'--- 6' written 6 result 0"},
        {"after setProgram 16 program", "5"},
        {"after setProgram -1 program", "5"},
        {"renamed 5 programName", "'Thirty characters of a 6' written 25 result 0"},
        {"back to 2 programName", "'--- 3' written 6 result 0"},
        {"back to 5 programName", "'Thirty characters of a 6' written 25 result 0"},
        {"renamed 15 programName", "'Exactly twenty-four c 16' written 25 result 0"},
        {"emptied 8 programName", "' 9' written 3 result 0"},
        {"param 0 set to 0.9", "0.899999976 (3f666666)"},
        {"param 0 after the same program again", "0.5 (3f000000)"},
        {"process leaves outputs unchanged", "1"},
        {"damaged bank chunk answer", "0"},
        {"bank chunk answer", "1"},
        {"program after the bank chunk", "0"},
        {"program chunk answer", "1"},
        {"closed", ""},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(at(key), value) << GetParam() << ": " << key;
}

// The bank chunk gives back the sound it was saved with, over other
// settings and another program.
TEST_P(ProbeReport, BankChunkRestoresTheSound)
{
    EXPECT_EQ(at("impulse after the bank chunk"), at("impulse with the saved settings"));
    // The report spends two characters on each chunk byte, so the 960 bytes make 1920 characters.
    EXPECT_EQ(at("bank chunk").size(), 2u * 960u);
}

TEST_P(ProbeReport, EngineFollowsTheHostRate)
{
    const std::string prefix = "impulse after resume at ";
    auto response = [&](const char* rate) { return at(prefix + rate); };
    // The fraction is dropped, so 44100.9 must sound like 44100.0. The unequal pairs below show
    // that a change of rate can be heard in the response at all.
    EXPECT_EQ(response("44100.9"), response("44100.0"));
    EXPECT_NE(response("48000.0"), response("44100.0"));
    EXPECT_NE(response("96000.0"), response("48000.0"));
    // Rates no engine runs at keep the one built for 96000.
    for (const char* unusable : {"nan", "inf", "7999.0"})
        EXPECT_EQ(response(unusable), response("96000.0")) << unusable;
    // 384000 follows the unusable rates, so a difference from 96000 shows that it was accepted and
    // not ignored like them.
    EXPECT_NE(response("384000.0"), response("96000.0"));
}

// The target name itself becomes the test name suffix, so the names must be unique and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Targets, ProbeReport, ::testing::ValuesIn(Targets()),
                         [](const auto& info) { return info.param; });

} // namespace
