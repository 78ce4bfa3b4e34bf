// The pointer's gestures, without a window: what each asks of the editor's
// commands, where the layout puts the controls and the presets.

#include "core/Parameters.h"
#include "formats/editor/ControlModel.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/PointerInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace corvalen::editor {
namespace {

// Writes down each command, and shows what an edit set.
class Recorder : public EditorCommands {
public:
    Recorder()
    {
        for (int i = 0; i < kNumSettings; ++i)
            shown[i] = DefaultShown(i);
    }
    float Shown(int index) const override { return shown[index]; }
    void BeginEdit(int index) override { Note("begin %d", index); }
    void Edit(int index, float value) override
    {
        shown[index] = value;
        char text[64];
        std::snprintf(text, sizeof text, "edit %d %.9g", index, value);
        log.push_back(text);
    }
    void EndEdit(int index) override { Note("end %d", index); }
    void ChoosePreset(int preset) override { Note("preset %d", preset); }
    void ToggleKeepMix() override { log.push_back("keep mix"); }
    void Redraw() override { log.push_back("redraw"); }

    float shown[kNumSettings];
    std::vector<std::string> log;

private:
    void Note(const char* format, int value)
    {
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        log.push_back(text);
    }
};

std::string EditText(int index, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "edit %d %.9g", index, value);
    return text;
}

Pointer Centre(const layout::Box& box, std::uint32_t timeMs = 0, bool shift = false)
{
    return {box.x + box.w / 2.0, box.y + box.h / 2.0, shift, timeMs};
}

class Gestures : public ::testing::Test {
protected:
    std::vector<std::string> Taken()
    {
        std::vector<std::string> taken;
        taken.swap(commands.log);
        return taken;
    }

    Recorder commands;
    PresetList presets;
    PointerInput input{commands, presets};
};

using Log = std::vector<std::string>;

TEST_F(Gestures, AClickTurnsASwitchOverAndADoubleClickRestoresTheDefault)
{
    const layout::Box room = layout::Row(kSmallRooms);
    EXPECT_TRUE(input.Button(Centre(room, 1000), 1, true));
    EXPECT_TRUE(input.Button(Centre(room, 1050), 1, false));
    EXPECT_EQ(Taken(), (Log{"begin 8", EditText(kSmallRooms, 1.0f), "end 8"}));

    // Time: a press, and another within the double-click's 400 ms.
    const layout::Box time = layout::Row(kReverbTime);
    commands.shown[kReverbTime] = 20.0f;
    input.Button(Centre(time, 2000), 1, true);
    input.Button(Centre(time, 2050), 1, false);
    input.Button(Centre(time, 2300), 1, true);
    EXPECT_EQ(Taken(), (Log{"begin 1", "redraw", "end 1", "redraw", "begin 1", EditText(kReverbTime, DefaultShown(kReverbTime)), "end 1"}));
    EXPECT_EQ(input.Dragged(), -1);

    // Two presses further apart are two drags.
    input.Button(Centre(time, 3000), 1, true);
    input.Button(Centre(time, 3010), 1, false);
    input.Button(Centre(time, 3500), 1, true);
    EXPECT_EQ(input.Dragged(), kReverbTime);
    EXPECT_EQ(Taken(), (Log{"begin 1", "redraw", "end 1", "redraw", "begin 1", "redraw"}));
}

TEST_F(Gestures, ADragMovesItsControlByTheWayAcrossAndShiftMidDragGoesOnFinely)
{
    const layout::Box size = layout::Row(kRoomSize);
    const Pointer press = Centre(size);
    const float start = PositionOf(kRoomSize, commands.shown[kRoomSize]);
    ASSERT_TRUE(input.Button(press, 1, true));
    Pointer at = press;
    at.x += layout::kRowWidth / 10.0;
    ASSERT_TRUE(input.Motion(at));
    const float coarse = ShownAt(kRoomSize, DraggedPosition(start, at.x - press.x, layout::kRowWidth, false));
    // Shift from here: a tenth as far for the same way.
    Pointer fine = at;
    fine.shift = true;
    input.Motion(fine);
    fine.x += layout::kRowWidth / 10.0;
    input.Motion(fine);
    const float anchor = PositionOf(kRoomSize, coarse);
    const float finer = ShownAt(kRoomSize, DraggedPosition(anchor, layout::kRowWidth / 10.0, layout::kRowWidth, true));
    input.Button(fine, 1, false);
    EXPECT_EQ(Taken(), (Log{"begin 0", "redraw", EditText(kRoomSize, coarse), EditText(kRoomSize, ShownAt(kRoomSize, anchor)),
                            EditText(kRoomSize, finer), "end 0", "redraw"}));
    EXPECT_FALSE(input.Motion(fine)) << "a motion with no drag";
}

TEST_F(Gestures, TheWheelStepsAControl)
{
    const layout::Box damp = layout::Row(kDamping);
    const float position = PositionOf(kDamping, commands.shown[kDamping]);
    EXPECT_TRUE(input.Wheel(Centre(damp, 0, true), 1.0));
    EXPECT_TRUE(input.Wheel(Centre(layout::Row(kSmallRooms)), -1.0));
    EXPECT_FALSE(input.Wheel(Centre(damp), 0.0));
    EXPECT_FALSE(input.Wheel(Centre(layout::kDecayPlot), 1.0));
    EXPECT_EQ(Taken(), (Log{"begin 2", EditText(kDamping, ShownAt(kDamping, WheelPosition(position, 1.0, true))), "end 2",
                            "begin 8", EditText(kSmallRooms, 0.0f), "end 8"}));
}

TEST_F(Gestures, ThePresetBarStepsAndItsListChoosesWhereItsCellsAre)
{
    ASSERT_GT(presets.Count(), layout::kPresetListRows);
    input.Button(Centre(layout::kPresetPrevious), 1, true);
    input.Button(Centre(layout::kPresetNext), 1, true);
    EXPECT_EQ(Taken(), (Log{"preset -1", "preset 1"}));

    struct Case {
        const char* what;
        Pointer at;
        Log want;
    };
    const int second = layout::kPresetListRows + 1; // the second column's second entry
    const Case cases[] = {
        {"an entry of the first column", Centre(layout::PresetCell(3)), {"preset 3", "redraw"}},
        {"an entry of the second column", Centre(layout::PresetCell(second)), {"preset " + std::to_string(second), "redraw"}},
        {"the inset above the first row", {layout::kPresetList.x + 20.0, layout::kPresetList.y + 1.0, false, 0}, {"preset 0", "redraw"}},
        {"a cell with no preset", Centre(layout::PresetCell(2 * layout::kPresetListRows - 1)), {"redraw"}},
        {"a control beside the list: closes it and nothing else", Centre(layout::Row(kSmallRooms)), {"redraw"}},
    };
    for (const Case& c : cases) {
        input.Button(Centre(layout::kPresetName), 1, true);
        EXPECT_TRUE(input.PresetListOpen()) << c.what;
        EXPECT_EQ(Taken(), Log{"redraw"}) << c.what;
        EXPECT_TRUE(input.Button(c.at, 1, true)) << c.what;
        EXPECT_FALSE(input.PresetListOpen()) << c.what;
        EXPECT_EQ(Taken(), c.want) << c.what;
    }
}

TEST_F(Gestures, OnlyTheFirstButtonAndOnlyTheControlsAndBarAreTaken)
{
    EXPECT_FALSE(input.Button(Centre(layout::Row(kRoomSize)), 3, true));
    EXPECT_FALSE(input.Button(Centre(layout::kDecayPlot), 1, true));
    EXPECT_TRUE(input.Button(Centre(layout::kDecayPlot), 1, false));
    EXPECT_TRUE(Taken().empty());
}

// A value typed in: opened by a right-click or a Ctrl-click on a control
// with its value as it stands, set by Enter as one gesture of the same
// commands a drag gives; Escape, a click elsewhere or text that is no
// value leave the control as it was.
TEST_F(Gestures, AValueTypedInIsSetByEnterInOneGesture)
{
    const auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            EXPECT_TRUE(input.Key(static_cast<unsigned char>(*c)));
    };
    Pointer control = Centre(layout::Row(kReverbTime));
    control.control = true;
    const struct {
        const char* what;
        Pointer at;
        int button;
    } openers[] = {{"a right-click", Centre(layout::Row(kReverbTime)), PointerInput::kRightButton}, {"a Ctrl-click", control, 1}};
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.what);
        commands.shown[kReverbTime] = 3.699f;
        EXPECT_TRUE(input.Button(opener.at, opener.button, true));
        input.Button(opener.at, opener.button, false);
        EXPECT_EQ(input.Typing(), kReverbTime);
        EXPECT_EQ(input.Typed(), "3.70");
        EXPECT_EQ(Taken(), Log{"redraw"}) << "opening sets nothing";
        for (int i = 0; i < 4; ++i)
            input.Key(PointerInput::kBackspace);
        type("1.4 s");
        EXPECT_EQ(input.Typed(), "1.4 s");
        Taken();
        EXPECT_TRUE(input.Key(PointerInput::kEnter));
        EXPECT_EQ(Taken(), (Log{"begin 1", EditText(kReverbTime, *TypedShown(kReverbTime, "1.4")), "end 1", "redraw"}));
        EXPECT_EQ(input.Typing(), -1);
    }

    // Left as it was: Escape, a click elsewhere, text that is no value.
    const struct {
        const char* what;
        std::function<void()> end;
    } cancels[] = {
        {"Escape", [&] { input.Key(PointerInput::kEscape); }},
        {"a click on the decay", [&] { input.Button(Centre(layout::kDecayPlot), 1, true); }},
        {"no value", [&] { type("x"); input.Key(PointerInput::kEnter); }},
    };
    for (const auto& cancel : cancels) {
        SCOPED_TRACE(cancel.what);
        input.Button(Centre(layout::Row(kDamping)), PointerInput::kRightButton, true);
        type("5");
        cancel.end();
        EXPECT_EQ(input.Typing(), -1);
        for (const std::string& line : Taken())
            EXPECT_EQ(line, "redraw");
    }
    EXPECT_FALSE(input.Key('5')) << "a key with no field open";
}

TEST_F(Gestures, TheKeepMixSwitchTurnsOverWithAClick)
{
    EXPECT_TRUE(input.Button(Centre(layout::kKeepMix), 1, true));
    input.Button(Centre(layout::kKeepMix), 1, false);
    EXPECT_EQ(Taken(), (Log{"keep mix"}));
}

// The list shows groups where the names carry one, and each entry's title.
TEST(PresetGroups, ANameSplitsIntoItsGroupAndTitle)
{
    const struct {
        const char* name;
        const char* group;
        const char* title;
    } cases[] = {
        {"Halls: Great Hall", "Halls", "Great Hall"}, {"Great Hall", "", "Great Hall"},
        {"Plates: Vocal Plate: Bright", "Plates", "Vocal Plate: Bright"}, {": odd", "", ": odd"},
        {"Ratio 2:1", "", "Ratio 2:1"},
    };
    for (const auto& c : cases) {
        std::string group, title;
        SplitGroup(c.name, group, title);
        EXPECT_EQ(group, c.group) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
    }
    for (const Preset& preset : AvailablePresets())
        EXPECT_FALSE(preset.title.empty()) << preset.name;
}

// With the mix kept, a preset is still the one shown whatever Dry and Wet
// say; otherwise they count as any value does.
TEST(PresetGroups, WithTheMixKeptDryAndWetDoNotTellPresetsApart)
{
    const std::vector<Preset> presets = AvailablePresets();
    const int p = static_cast<int>(presets.size()) - 1;
    float shown[kNumSettings];
    for (int i = 0; i < kNumSettings; ++i)
        shown[i] = static_cast<float>(HostValue(i, presets[static_cast<std::size_t>(p)].values[i]));
    EXPECT_EQ(MatchingPreset(presets, shown), p);
    shown[kDryLevel] = -20.0f;
    shown[kWetLevel] = -3.0f;
    EXPECT_NE(MatchingPreset(presets, shown), p);
    EXPECT_EQ(MatchingPreset(presets, shown, true), p);
    shown[kDamping] += 1.0f;
    EXPECT_NE(MatchingPreset(presets, shown, true), p) << "a room value still counts";
}

TEST(PresetCells, EachEntryIsFoundInItsOwnCell)
{
    for (int p = 0; p < layout::kPresetListColumns * layout::kPresetListRows; ++p) {
        const layout::Box cell = layout::PresetCell(p);
        EXPECT_EQ(layout::PresetCellAt(cell.x + 1.0, cell.y + 1.0), p);
        EXPECT_EQ(layout::PresetCellAt(cell.x + cell.w - 1.0, cell.y + cell.h - 1.0), p);
    }
    EXPECT_EQ(layout::PresetCellAt(layout::kPresetList.x - 1.0, layout::kPresetList.y + 10.0), -1);
}

} // namespace
} // namespace corvalen::editor
