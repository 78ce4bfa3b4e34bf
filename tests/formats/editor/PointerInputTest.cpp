// The pointer's gestures, without a window: what each asks of the editor's
// commands, where the layout puts the controls and the presets.

#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "formats/editor/ControlModel.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/PointerInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace corvalen::editor {
namespace {

// Writes down each command, and shows what an edit set.
class Recorder : public EditorCommands {
public:
    // Every control starts at its default, so a gesture has a real value to start from before a
    // test writes its own into shown.
    Recorder()
    {
        for (int i = 0; i < kNumSettings; ++i)
            shown[i] = DefaultShown(i);
    }
    // Gives back what the last Edit set, so a gesture of several steps, such as a drag after a
    // click, reads its own result as it would from a live editor.
    float Shown(int index) const override { return shown[index]; }
    void BeginEdit(int index) override { Note("begin %d", index); }
    void Edit(int index, float value) override
    {
        // Stored as well as logged: the click test's switch, for one, is turned over from the
        // value held here.
        shown[index] = value;
        char text[64];
        // Nine significant digits tell any two different floats apart, so equal lines mean equal
        // values, not merely values that look alike when rounded.
        std::snprintf(text, sizeof text, "edit %d %.9g", index, value);
        log.push_back(text);
    }
    void EndEdit(int index) override { Note("end %d", index); }
    // Only noted: the choice is not passed on to the PresetList, so the chosen preset stays the
    // same however many a test picks.
    void ChoosePreset(int preset) override { Note("preset %d", preset); }
    void ToggleKeepMix() override { log.push_back("keep mix"); }
    void Redraw() override { log.push_back("redraw"); }

    // Public because tests also set values here directly, without leaving a line in the log.
    float shown[kNumSettings];
    // One line for each command in the order given. Tests compare whole logs, so an extra, missing
    // or misplaced command fails them.
    std::vector<std::string> log;

private:
    // The format must hold exactly one %d. The longest line, "preset " with an eleven-character
    // int, fits the 32 bytes.
    void Note(const char* format, int value)
    {
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        log.push_back(text);
    }
};

// The line Recorder::Edit writes for the same arguments. The two formats must stay alike, or every
// expectation built from this one fails.
std::string EditText(int index, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "edit %d %.9g", index, value);
    return text;
}

// A pointer in the middle of a box, clear of its edges. The time matters only where presses are
// told apart as single or double; a Ctrl-click has to set the control flag itself, as this leaves
// it alone.
Pointer Centre(const layout::Box& box, std::uint32_t timeMs = 0, bool shift = false)
{
    return {box.x + box.w / 2.0, box.y + box.h / 2.0, shift, timeMs};
}

class Gestures : public ::testing::Test {
protected:
    // Hands over the log and leaves it empty, so each expectation covers only the commands since
    // the last call.
    std::vector<std::string> Taken()
    {
        std::vector<std::string> taken;
        taken.swap(commands.log);
        return taken;
    }

    // Declared before input, which is built from both: members are constructed in this order and
    // destroyed in reverse, so input never outlives them.
    Recorder commands;
    PresetList presets;
    PointerInput input{commands, presets};
};

using Log = std::vector<std::string>;

// The numbers in the log are setting indices: 8 is kSmallRooms, 1 is kReverbTime. Reordering the
// settings changes these literals.
TEST_F(Gestures, AClickTurnsASwitchOverAndADoubleClickRestoresTheDefault)
{
    const layout::Box room = layout::Row(kSmallRooms);
    EXPECT_TRUE(input.Button(Centre(room, 1000), 1, true));
    // The press already gave the whole gesture, so the release must add nothing to the log.
    EXPECT_TRUE(input.Button(Centre(room, 1050), 1, false));
    EXPECT_EQ(Taken(), (Log{"begin 8", EditText(kSmallRooms, 1.0f), "end 8"}));

    // Time: a press, and another within the double-click's 400 ms.
    const layout::Box time = layout::Row(kReverbTime);
    commands.shown[kReverbTime] = 20.0f;
    input.Button(Centre(time, 2000), 1, true);
    input.Button(Centre(time, 2050), 1, false);
    // 300 ms after the press at 2000, so a double-click. The first press had opened and closed a
    // drag without a value; this one sets the default within its own begin and end and starts no
    // drag, hence the -1 below.
    input.Button(Centre(time, 2300), 1, true);
    EXPECT_EQ(Taken(), (Log{"begin 1", "redraw", "end 1", "redraw", "begin 1", EditText(kReverbTime, DefaultShown(kReverbTime)), "end 1"}));
    EXPECT_EQ(input.Dragged(), -1);

    // Two presses further apart are two drags.
    input.Button(Centre(time, 3000), 1, true);
    input.Button(Centre(time, 3010), 1, false);
    // 500 ms after the press at 3000 and 490 ms after its release, beyond 400 ms by either count.
    // The drag is left open, so the log ends without an "end 1".
    input.Button(Centre(time, 3500), 1, true);
    EXPECT_EQ(input.Dragged(), kReverbTime);
    EXPECT_EQ(Taken(), (Log{"begin 1", "redraw", "end 1", "redraw", "begin 1", "redraw"}));
}

// The expected values come from the same position functions the input is checked against. What is
// tested is how they are combined: which start, which distance and which fineness.
TEST_F(Gestures, ADragMovesItsControlByTheWayAcrossAndShiftMidDragGoesOnFinely)
{
    const layout::Box size = layout::Row(kRoomSize);
    const Pointer press = Centre(size);
    const float start = PositionOf(kRoomSize, commands.shown[kRoomSize]);
    ASSERT_TRUE(input.Button(press, 1, true));
    Pointer at = press;
    // A tenth of the row's width to the right, still without Shift.
    at.x += layout::kRowWidth / 10.0;
    ASSERT_TRUE(input.Motion(at));
    const float coarse = ShownAt(kRoomSize, DraggedPosition(start, at.x - press.x, layout::kRowWidth, false));
    // Shift from here: a tenth as far for the same way.
    Pointer fine = at;
    // Shift goes down with the pointer still. That motion takes a new anchor where the control now
    // is. Were the finer scale applied to the whole way since the press, the control would jump
    // back towards its start.
    fine.shift = true;
    input.Motion(fine);
    fine.x += layout::kRowWidth / 10.0;
    input.Motion(fine);
    // The anchor is the position of the value shown, not the raw position the drag had reached, so
    // any rounding done in showing it is carried along.
    const float anchor = PositionOf(kRoomSize, coarse);
    const float finer = ShownAt(kRoomSize, DraggedPosition(anchor, layout::kRowWidth / 10.0, layout::kRowWidth, true));
    input.Button(fine, 1, false);
    // Three edits inside one begin and end: the coarse move, the still motion that takes the
    // anchor, and the fine move. A host thus sees one gesture, even with Shift pressed midway.
    EXPECT_EQ(Taken(), (Log{"begin 0", "redraw", EditText(kRoomSize, coarse), EditText(kRoomSize, ShownAt(kRoomSize, anchor)),
                            EditText(kRoomSize, finer), "end 0", "redraw"}));
    EXPECT_FALSE(input.Motion(fine)) << "a motion with no drag";
}

// Each turn that is taken is a complete gesture of begin, edit and end, as no release follows a
// wheel to close it.
TEST_F(Gestures, TheWheelStepsAControl)
{
    const layout::Box damp = layout::Row(kDamping);
    const float position = PositionOf(kDamping, commands.shown[kDamping]);
    EXPECT_TRUE(input.Wheel(Centre(damp, 0, true), 1.0));
    // The switch is already off (the click test turns it to 1 from its default), yet a turn down
    // still sends 0: the direction sets the value and does not toggle it.
    EXPECT_TRUE(input.Wheel(Centre(layout::Row(kSmallRooms)), -1.0));
    // No turn, and a turn over something that is no control, are both refused and leave no
    // command.
    EXPECT_FALSE(input.Wheel(Centre(damp), 0.0));
    EXPECT_FALSE(input.Wheel(Centre(layout::kDecayPlot), 1.0));
    EXPECT_EQ(Taken(), (Log{"begin 2", EditText(kDamping, ShownAt(kDamping, WheelPosition(position, 1.0, true))), "end 2",
                            "begin 8", EditText(kSmallRooms, 0.0f), "end 8"}));
}

// The row of a column that shows an entry (a group, or a preset of the
// group shown), or -1.
int RowOf(const PresetMenu& menu, layout::MenuColumn column, int entry)
{
    // Only the rows in sight are searched, so an entry scrolled away gives -1 like one that is
    // absent. The answer holds until the column scrolls or another group is shown.
    for (int row = 0; row < layout::kPresetMenuRows; ++row)
        if (menu.At(column, row) == entry)
            return row;
    return -1;
}

int GroupNamed(const PresetList& presets, const std::string& name)
{
    for (int g = 0; g < presets.GroupCount(); ++g)
        if (presets.GroupName(g) == name)
            return g;
    return -1;
}

TEST_F(Gestures, ThePresetBarStepsAndItsMenuChoosesFromAnyGroup)
{
    using layout::MenuColumn;
    // Nothing here changes the chosen preset, so both steps start from the same one. The step back
    // is passed on as -1, not wrapped round to the last preset.
    input.Button(Centre(layout::kPresetPrevious), 1, true);
    input.Button(Centre(layout::kPresetNext), 1, true);
    EXPECT_EQ(Taken(), (Log{"preset -1", "preset 1"}));

    const PresetMenu& menu = input.Menu();
    const int halls = presets.GroupOf(0);
    const int rooms = GroupNamed(presets, "Room");
    ASSERT_GE(rooms, 0);
    const int lastRoom = presets.GroupPresets(rooms).back();
    // These work out the place when called, not when defined, because the row of an entry depends
    // on what the menu shows at that moment.
    const auto group = [&](int g) { return Centre(layout::MenuCell(MenuColumn::kGroups, RowOf(menu, MenuColumn::kGroups, g))); };
    const auto preset = [&](int row) { return Centre(layout::MenuCell(MenuColumn::kPresets, row)); };
    // The last row of a column. The case using it relies on both columns being too short to fill
    // their rows.
    const auto none = [&](MenuColumn column) { return Centre(layout::MenuCell(column, layout::kPresetMenuRows - 1)); };
    struct Case {
        const char* what;
        // Functions, not points: the last Room preset has no row until the click before it has
        // shown the Room group, so its place can't be worked out in advance.
        std::vector<std::function<Pointer()>> clicks;
        // Everything logged by the clicks, without the redraw of opening, which is checked and
        // taken out before them.
        Log want;
        bool open;
        int shown; // the group shown, while open
    };
    // All start from a freshly opened menu on the chosen preset's group. A choice logs the preset
    // and then the redraw of closing. Showing another group is one redraw, and clicking the group
    // already shown or an empty row gives none.
    const Case cases[] = {
        {"a preset of the chosen one's group, open at first", {[&] { return preset(2); }},
         {"preset " + std::to_string(presets.GroupPresets(halls)[2]), "redraw"}, false, -1},
        {"another group's last preset", {[&] { return group(rooms); }, [&] { return preset(RowOf(menu, MenuColumn::kPresets, lastRoom)); }},
         {"redraw", "preset " + std::to_string(lastRoom), "redraw"}, false, -1},
        {"the inset above the first row", {[&] { return Pointer{layout::MenuCell(MenuColumn::kPresets, 0).x + 20.0, layout::kPresetMenu.y + 1.0, false, 0}; }},
         {"preset " + std::to_string(presets.GroupPresets(halls)[0]), "redraw"}, false, -1},
        {"another group, then the shown group again and rows with nothing: it stays open",
         {[&] { return group(rooms); }, [&] { return group(rooms); }, [&] { return none(MenuColumn::kGroups); }, [&] { return none(MenuColumn::kPresets); }},
         {"redraw"}, true, rooms},
        {"a control beside the menu: closes it and nothing else", {[&] { return Centre(layout::Row(kSmallRooms)); }}, {"redraw"}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.Button(Centre(layout::kPresetName), 1, true);
        ASSERT_TRUE(input.PresetListOpen());
        EXPECT_EQ(menu.ShownGroup(), halls) << "opens on the chosen preset's group";
        EXPECT_EQ(Taken(), Log{"redraw"});
        // Every press is taken while the menu is open, even on an empty row or beside the menu, so
        // it can't reach the control underneath.
        for (const auto& at : c.clicks)
            EXPECT_TRUE(input.Button(at(), 1, true));
        EXPECT_EQ(input.PresetListOpen(), c.open);
        if (c.open)
            EXPECT_EQ(menu.ShownGroup(), c.shown);
        EXPECT_EQ(Taken(), c.want);
        // If the case had closed the menu already, this press turns the switch over instead, so
        // the log is emptied before the next case.
        input.Button(Centre(layout::Row(kSmallRooms)), 1, true); // closes it if open
        Taken();
    }
}

// More groups and presets than the menu has rows: it opens with the chosen
// preset in sight, the wheel scrolls the column under the pointer as far
// as it has rows, and every preset is reached by the pointer.
TEST(PresetMenuScroll, AnyNumberOfGroupsAndPresetsIsReached)
{
    using layout::MenuColumn;
    // Both columns overflow: Room alone has nine presets more than the rows, and with it there are
    // six groups too many.
    constexpr int kRooms = layout::kPresetMenuRows + 9;
    constexpr int kOthers = layout::kPresetMenuRows + 5;
    std::vector<Preset> many;
    for (int p = 0; p < kRooms; ++p)
        many.push_back({"Room: " + std::to_string(p), {}, "Room", std::to_string(p)});
    for (int g = 0; g < kOthers; ++g)
        many.push_back({"G" + std::to_string(g) + ": only", {}, "G" + std::to_string(g), "only"});
    PresetList presets(many);
    ASSERT_EQ(presets.GroupCount(), 1 + kOthers);
    Recorder commands;
    PointerInput input(commands, presets);
    const PresetMenu& menu = input.Menu();

    // The last but one of Room, at place rows + 7. In the bottom row it leaves the column scrolled
    // by 8, one short of the furthest, 9.
    const int deep = kRooms - 2;
    presets.Choose(deep);
    input.Button(Centre(layout::kPresetName), 1, true);
    EXPECT_EQ(menu.At(MenuColumn::kPresets, layout::kPresetMenuRows - 1), deep) << "the chosen one in sight, as little scrolled as that takes";
    const Pointer overPresets = Centre(layout::MenuCell(MenuColumn::kPresets, 0));
    commands.log.clear();
    // The first turn goes from 8 to 9, the end; the second can't move and so gives no redraw, but
    // is still taken. Three back then leave 6.
    EXPECT_TRUE(input.Wheel(overPresets, -1.0));
    EXPECT_TRUE(input.Wheel(overPresets, -1.0)) << "taken at the end too";
    EXPECT_EQ(menu.FirstRow(MenuColumn::kPresets), kRooms - layout::kPresetMenuRows);
    EXPECT_EQ(commands.log, Log{"redraw"}) << "a redraw only where it moved";
    EXPECT_TRUE(input.Wheel(overPresets, 3.0));
    EXPECT_EQ(menu.FirstRow(MenuColumn::kPresets), kRooms - layout::kPresetMenuRows - 3);
    EXPECT_EQ(menu.FirstRow(MenuColumn::kGroups), 0) << "the other column stays";
    input.Button(Centre(layout::Row(kRoomSize)), 1, true);

    // Each preset by the pointer alone: open, wheel its group into sight,
    // show it, wheel the preset into sight, click.
    for (int p = 0; p < presets.Count(); ++p) {
        SCOPED_TRACE(presets.At(p).name);
        input.Button(Centre(layout::kPresetName), 1, true);
        const int group = presets.GroupOf(p);
        // A turn up goes towards the first rows, a turn down towards the last. The count of turns
        // is bounded so that a column that fails to scroll fails the assertion below and doesn't
        // hang the test.
        for (int turns = 0; RowOf(menu, MenuColumn::kGroups, group) < 0 && turns < presets.GroupCount(); ++turns)
            input.Wheel(Centre(layout::MenuCell(MenuColumn::kGroups, 0)), group < menu.FirstRow(MenuColumn::kGroups) ? 1.0 : -1.0);
        ASSERT_GE(RowOf(menu, MenuColumn::kGroups, group), 0);
        input.Button(Centre(layout::MenuCell(MenuColumn::kGroups, RowOf(menu, MenuColumn::kGroups, group))), 1, true);
        ASSERT_EQ(menu.ShownGroup(), group);
        const std::vector<int>& members = presets.GroupPresets(group);
        // The preset's place within its group, since the column's first row counts from there. The
        // only preset of G0 has the number kRooms in the list but place 0 in its group.
        const int place = static_cast<int>(std::find(members.begin(), members.end(), p) - members.begin());
        for (int turns = 0; RowOf(menu, MenuColumn::kPresets, p) < 0 && turns < presets.Count(); ++turns)
            input.Wheel(overPresets, place < menu.FirstRow(MenuColumn::kPresets) ? 1.0 : -1.0);
        ASSERT_GE(RowOf(menu, MenuColumn::kPresets, p), 0);
        commands.log.clear();
        input.Button(Centre(layout::MenuCell(MenuColumn::kPresets, RowOf(menu, MenuColumn::kPresets, p))), 1, true);
        EXPECT_EQ(commands.log, (Log{"preset " + std::to_string(p), "redraw"}));
        EXPECT_FALSE(input.PresetListOpen());
    }
}

TEST_F(Gestures, OnlyTheFirstButtonAndOnlyTheControlsAndBarAreTaken)
{
    EXPECT_FALSE(input.Button(Centre(layout::Row(kRoomSize)), 3, true));
    EXPECT_FALSE(input.Button(Centre(layout::kDecayPlot), 1, true));
    // A release is taken wherever it falls, even after a press that was refused, but with no drag
    // open it gives no command.
    EXPECT_TRUE(input.Button(Centre(layout::kDecayPlot), 1, false));
    EXPECT_TRUE(Taken().empty());
}

// A value typed in: opened by a right-click or a Ctrl-click on a control
// with its value as it stands, set by Enter as one gesture of the same
// commands a drag gives; Escape, a click elsewhere or text that is no
// value leave the control as it was.
TEST_F(Gestures, AValueTypedInIsSetByEnterInOneGesture)
{
    // Each character must be taken by the open field. The cast keeps a character above 127 from
    // turning into a negative key where char is signed.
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
        // Set anew for each opener, as the first has left the control at 1.4. The field opens with
        // the text as shown, 3.699 rounded to "3.70", whose four characters the backspaces below
        // remove.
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
        // The unit typed after the number makes no difference: "1.4 s" sets what "1.4" does.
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
        // Changes the text first, so that there is something to discard. For the last case "x"
        // follows it, which makes the whole no number.
        type("5");
        cancel.end();
        EXPECT_EQ(input.Typing(), -1);
        // However many redraws there are, no begin, edit or end may be among them.
        for (const std::string& line : Taken())
            EXPECT_EQ(line, "redraw");
    }
    // Refused, so the caller can tell that the key was not used here.
    EXPECT_FALSE(input.Key('5')) << "a key with no field open";
}

TEST_F(Gestures, TheKeepMixSwitchTurnsOverWithAClick)
{
    EXPECT_TRUE(input.Button(Centre(layout::kKeepMix), 1, true));
    input.Button(Centre(layout::kKeepMix), 1, false);
    EXPECT_EQ(Taken(), (Log{"keep mix"}));
}

// The menu's groups: the factory's in its order, then others as they come,
// a group with no preset left out, every preset in one group once, in the
// list's order; the factory's presets split as the core splits their names.
TEST(PresetGroups, ComeInTheFactorysOrderAndHoldEveryPresetOnce)
{
    const PresetList factory;
    std::vector<std::string> names;
    for (int g = 0; g < factory.GroupCount(); ++g)
        names.push_back(factory.GroupName(g));
    // Equality also means that every factory group has at least one preset, since empty groups are
    // left out of the list.
    EXPECT_EQ(names, std::vector<std::string>(std::begin(kFactoryPresetGroups), std::end(kFactoryPresetGroups)));
    for (int p = 0; p < factory.Count(); ++p) {
        const Preset& preset = factory.At(p);
        EXPECT_EQ(preset.name, preset.group + ": " + preset.title);
        EXPECT_EQ(factory.GroupName(factory.GroupOf(p)), preset.group);
    }

    const auto preset = [](const char* group) { return Preset{std::string(group) + ": x", {}, group, "x"}; };
    const PresetList mixed({preset("Zeta"), preset("Hall"), preset("Room"), preset("Zeta"), preset("Alpha"), preset("Hall")});
    // Hall comes before Room in the list, but the factory's order puts Room first. Zeta and Alpha
    // are no factory groups and follow as first met, not by the alphabet. Within a group the
    // numbers rise as in the list: Zeta holds 0 and 3.
    const std::vector<std::pair<std::string, std::vector<int>>> want = {
        {"Room", {2}}, {"Hall", {1, 5}}, {"Zeta", {0, 3}}, {"Alpha", {4}}};
    ASSERT_EQ(mixed.GroupCount(), static_cast<int>(want.size()));
    for (int g = 0; g < mixed.GroupCount(); ++g) {
        EXPECT_EQ(mixed.GroupName(g), want[static_cast<std::size_t>(g)].first);
        EXPECT_EQ(mixed.GroupPresets(g), want[static_cast<std::size_t>(g)].second);
        for (const int p : mixed.GroupPresets(g))
            EXPECT_EQ(mixed.GroupOf(p), g);
    }
}

// With the mix kept, a preset is still the one shown whatever Dry and Wet
// say; otherwise they count as any value does.
TEST(PresetGroups, WithTheMixKeptDryAndWetDoNotTellPresetsApart)
{
    const std::vector<Preset> presets = AvailablePresets();
    const int p = static_cast<int>(presets.size()) - 1;
    float shown[kNumSettings];
    // The presets' values are turned into the units the controls show, since that is what
    // MatchingPreset compares them with.
    for (int i = 0; i < kNumSettings; ++i)
        shown[i] = static_cast<float>(HostValue(i, presets[static_cast<std::size_t>(p)].values[i]));
    EXPECT_EQ(MatchingPreset(presets, shown), p);
    shown[kDryLevel] = -20.0f;
    shown[kWetLevel] = -3.0f;
    // Says only that this preset no longer matches, not that none does.
    EXPECT_NE(MatchingPreset(presets, shown), p);
    EXPECT_EQ(MatchingPreset(presets, shown, true), p);
    shown[kDamping] += 1.0f;
    EXPECT_NE(MatchingPreset(presets, shown, true), p) << "a room value still counts";
}

TEST(PresetMenuLayout, EachRowIsFoundInItsOwnCell)
{
    using layout::MenuColumn;
    for (const MenuColumn column : {MenuColumn::kGroups, MenuColumn::kPresets}) {
        for (int row = 0; row < layout::kPresetMenuRows; ++row) {
            const layout::Box cell = layout::MenuCell(column, row);
            // Two opposite corners, one unit inside the cell. Together they show that MenuSpotAt
            // undoes MenuCell over the cell's whole extent, where a centre alone would miss a row
            // height or offset that is slightly out.
            for (const auto& [x, y] : {std::pair{cell.x + 1.0, cell.y + 1.0}, std::pair{cell.x + cell.w - 1.0, cell.y + cell.h - 1.0}}) {
                const layout::MenuSpot spot = layout::MenuSpotAt(x, y);
                EXPECT_EQ(spot.column, column);
                EXPECT_EQ(spot.row, row);
            }
        }
        const layout::Box last = layout::MenuCell(column, layout::kPresetMenuRows - 1);
        EXPECT_LE(last.y + last.h, layout::kPresetMenu.y + layout::kPresetMenu.h) << "every row inside the menu";
    }
    EXPECT_EQ(layout::MenuSpotAt(layout::kPresetMenu.x - 1.0, layout::kPresetMenu.y + 10.0).row, -1);
    // Half a unit above the menu's lower edge: inside the menu, but in the strip left under the
    // rows, which must not count as the last row.
    EXPECT_EQ(layout::MenuSpotAt(layout::kPresetMenu.x + 10.0, layout::kPresetMenu.y + layout::kPresetMenu.h - 0.5).row, -1)
        << "below the last row";
}

} // namespace
} // namespace corvalen::editor
