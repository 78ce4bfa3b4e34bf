-- One step of a host session in Ardour, run by ardour7-lua (the headless
-- Lua session tool) on the Dummy backend:
--
--   ardour7-lua session.lua <case file>
--
-- The case file is a Lua table written by the test driver:
--   action   "play": a new session with one stereo track holding the input
--            file, the plug-in inserted, the settings applied in order, a
--            render, then the session saved and closed.
--            "reopen": the saved session loaded as it is, the steps applied,
--            rendered again, and saved again where there were steps.
--            "probe": the engine started and stopped, nothing else.
--   dir, name, rate, input, frames, render_frames
--   plugin   { type = "LXVST" | "LV2" | "VST3", id = name, unique id or URI,
--              uid = the id Ardour's scanner gave it (its preset URIs hold it) }
--   steps    { { "preset", uri } | { "parameter", index, value }
--            | { "automate", index, { { frame, value }, ... } }, ... }
--   report   file that gets one line per fact for the driver to read
--
-- Rendering is Ardour's own bounce with processing (Track:bounce_range up
-- to, not including, the main outs): it runs in this thread, as fast as the
-- machine allows, and gives the plug-in's output with nothing after it.

local case = dofile(arg[1])
local report = assert(io.open(case.report, "w"))

local function say(...)
    report:write(table.concat({ ... }, "\t"), "\n")
    report:flush()
end

local function fail(message)
    say("error", message)
    report:close()
    quit()
end

-- The frames of one engine cycle, once the engine runs.
local cycle_frames = 0

local function start_engine()
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if backend:isnil() then
        fail("no Dummy backend")
    end
    -- Nothing here waits on the clock: the bounce runs as fast as it can,
    -- and a faster Dummy clock only shortens Ardour's waits for its cycles.
    backend:set_driver("10x Speed")
    backend:set_sample_rate(case.rate)
    if AudioEngine:start(false) ~= 0 then
        fail("the Dummy backend does not start")
    end
    cycle_frames = backend:buffer_size()
    say("engine", backend:sample_rate())
end

local function the_track(session)
    for route in session:get_tracks():iter() do
        return route:to_track()
    end
    fail("the session has no track")
end

local function the_insert(track)
    local processor = track:nth_plugin(0)
    if processor:isnil() then
        fail("the track holds no plug-in")
    end
    return processor, processor:to_insert()
end

-- Ardour has no import in its Lua bindings. A bounce of the empty track
-- gives a stereo region of the right length, which is then pointed at the
-- input file's two channels in the saved session and the session loaded
-- again: the track then plays the file as Ardour plays any embedded file.
local function new_session_playing_input()
    local session = create_session(case.dir, case.name, case.rate)
    if session == nil then
        fail("create_session failed")
    end
    local track = session:new_audio_track(2, 2, nil, 1, "Corvalen", ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, true):front()
    local region = track:bounce_range(0, case.frames, ARDOUR.InterThreadInfo(), track:main_outs(), false, "input")
    track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
    session:save_state("", false, false, false, false, false)
    close_session()

    local path = case.dir .. "/" .. case.name .. ".ardour"
    local file = assert(io.open(path, "r"))
    local xml = file:read("a")
    file:close()
    local count = 0
    for side, channel in pairs({ L = 0, R = 1 }) do
        local n
        xml, n = xml:gsub('<Source name="input%%' .. side .. '%.wav"([^>]-)channel="0"',
            function(rest) return '<Source name="' .. case.input .. '"' .. rest .. 'channel="' .. channel .. '"' end)
        count = count + n
    end
    if count ~= 2 then
        fail("the bounced input's sources are not in the session file")
    end
    file = assert(io.open(path, "w"))
    file:write(xml)
    file:close()

    session = load_session(case.dir, case.name)
    if session == nil then
        fail("the session with the input does not load")
    end
    track = the_track(session)
    -- The input plays as it is: no fade at either end of the region.
    for r in track:playlist():region_list():iter() do
        local audio = r:to_audioregion()
        audio:set_fade_in_active(false)
        audio:set_fade_out_active(false)
    end
    return session, track
end

local function insert_plugin(session, track)
    local kind = ARDOUR.PluginType[case.plugin.type]
    local processor = ARDOUR.LuaAPI.new_plugin(session, case.plugin.id, kind, "")
    if processor:isnil() then
        fail("Ardour does not know the plug-in " .. case.plugin.id)
    end
    track:add_processor_by_index(processor, 0, nil, true)
    return processor, processor:to_insert()
end

-- Ardour's plug-in info lists LV2 and VST 2 presets; a VST3 plug-in's
-- programs it lists from the instance only, as "VST3-P:<uid>:<nnnn>".
local function list_presets(insert)
    local plugin = insert:plugin(0)
    for preset in plugin:get_info():get_presets(false):iter() do
        say("preset", preset.uri, preset.label)
    end
    if case.plugin.type == "VST3" then
        for n = 0, 999 do
            local preset = plugin:preset_by_uri(string.format("VST3-P:%s:%04d", case.plugin.uid, n))
            if preset == nil then
                break
            end
            say("preset", preset.uri, preset.label)
        end
    end
end

-- The control input `index` (counted as the Lua calls count them, see
-- report_parameters) as the automatable control behind its lane.
local function automation_control(insert, index)
    local plugin = insert:plugin(0)
    local control = 0
    for port = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
            if control == index then
                local parameter = Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port)
                return insert:to_automatable():automation_control(parameter, false)
            end
            control = control + 1
        end
    end
    fail("no control input " .. index)
end

-- Until the engine has run `count` more cycles. The look every millisecond
-- is its pace, not a wait for anything; the deadline only ends a wait for
-- an engine that has stopped.
local function await_cycles(count)
    local until_frames = AudioEngine:processed_samples() + count * cycle_frames
    local deadline = os.time() + 60
    while AudioEngine:processed_samples() < until_frames do
        if os.time() > deadline then
            fail("the engine ran no " .. count .. " cycles within 60 s")
        end
        ARDOUR.LuaAPI.usleep(1000)
    end
end

-- As a user does it: a preset picked from Ardour's list, a control moved,
-- each after the one before has reached the plug-in. VST3 hands a value set
-- to the plug-in at its next cycle, and the plug-in hands a program's values
-- back at the cycle after the change, so a step made at once would overtake
-- the one before it; no user is that quick. Each step waits for the cycles
-- that hand it over, and one more.
local function apply_steps(processor, insert)
    local plugin = insert:plugin(0)
    for _, step in ipairs(case.steps) do
        if step[1] == "preset" then
            local preset = plugin:preset_by_uri(step[2])
            if preset == nil or preset.uri ~= step[2] or not plugin:load_preset(preset) then
                fail("the preset " .. step[2] .. " does not load")
            end
        elseif step[1] == "parameter" then
            if not ARDOUR.LuaAPI.set_processor_param(processor, step[2], step[3]) then
                fail("parameter " .. step[2] .. " does not take " .. step[3])
            end
        elseif step[1] == "automate" then
            -- A lane drawn point by point and set to play, as a user draws one.
            local al, cl, pd = ARDOUR.LuaAPI.plugin_automation(processor, step[2])
            if al:isnil() then
                fail("parameter " .. step[2] .. " has no automation lane")
            end
            cl:clear_list()
            for _, point in ipairs(step[3]) do
                cl:add(Temporal.timepos_t(math.floor(point[1])), point[2], false, false)
            end
            automation_control(insert, step[2]):set_automation_state(ARDOUR.AutoState.Play)
        end
        say("step", step[1])
        await_cycles(3)
    end
end

-- Ardour counts an LV2 plug-in's ports, audio ones included, as its
-- parameters, while the Lua calls that get and set values count control
-- inputs only; VST 2 and VST3 parameters are control inputs all.
local function report_parameters(insert)
    local plugin = insert:plugin(0)
    local control = 0
    for port = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
            local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, control)
            say("parameter", control, plugin:parameter_label(port), string.format("%.9g", value))
            control = control + 1
        end
    end
end

local function render(session, track, label)
    local region = track:bounce_range(0, case.render_frames, ARDOUR.InterThreadInfo(), track:main_outs(), false, label)
    if region:isnil() then
        fail("the bounce failed")
    end
    say("render", region:source(0):to_filesource():path(), region:source(1):to_filesource():path())
end

local function run()
start_engine()
if case.action == "play" then
    local session, track = new_session_playing_input()
    local processor, insert = insert_plugin(session, track)
    list_presets(insert)
    apply_steps(processor, insert)
    report_parameters(insert)
    render(session, track, "played")
    session:save_state("", false, false, false, false, false)
    close_session()
elseif case.action == "reopen" then
    local session = load_session(case.dir, case.name)
    if session == nil then
        fail("the saved session does not load")
    end
    local track = the_track(session)
    local processor, insert = the_insert(track)
    apply_steps(processor, insert)
    report_parameters(insert)
    render(session, track, "reopened")
    if #case.steps > 0 then
        session:save_state("", false, false, false, false, false)
    end
    close_session()
end
end

local ok, message = xpcall(run, debug.traceback)
say(ok and "done" or "error", ok and "" or message)
report:close()
