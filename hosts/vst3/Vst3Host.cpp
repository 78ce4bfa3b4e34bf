/*
 * Loads a VST3 module and drives its component through travesty's C-style interface pointers,
 * handing the plug-in small host objects in return. Each of these objects starts with a vtable
 * pointer, so its address, cast, serves as the interface pointer. The constructor goes from module
 * entry to factory to component, then asks the component for its processor and controller.
 * Parameter values reach the controller at once and the processor with the next block, through a
 * queue that process empties. Saved state passes through a stream in memory. Blocks run only
 * between activate and deactivate, and the destructor closes the editor and deactivates before it
 * lets go of the interfaces.
 */
#include "hosts/vst3/Vst3Host.h"

#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/view.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vst3host {

namespace {

using FactoryProc = v3_plugin_factory** (*)();
#ifdef _WIN32
using EntryProc = bool (*)();
constexpr const char* kEntry = "InitDll";
constexpr const char* kExit = "ExitDll";
#else
using EntryProc = bool (*)(void*);
constexpr const char* kEntry = "ModuleEntry";
constexpr const char* kExit = "ModuleExit";
#endif

// Stops at the first zero or after 128 units, the size of a v3_str_128, so a title that fills the
// whole array without a terminator is still read within bounds.
std::string Narrow(const int16_t* text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}

// Gives back one reference and clears the caller's pointer, so a second call on the same pointer
// does nothing. Null is accepted, which lets the destructor pass interfaces that were never
// obtained.
template <class T>
void Release(T**& object)
{
    if (object)
        v3_cpp_obj_unref(object);
    object = nullptr;
}

// travesty declares the stream's functions but no C++ record for them.
struct StreamVtable : v3_funknown {
    // Must stay directly after the inherited query, ref and unref: the plug-in finds the functions
    // by their position in the table.
    v3_bstream stream;
};

// The query of a host object of one interface: asked for it or for the
// base, it gives itself. Such objects live as long as the host needs them,
// so they count no references.
v3_result QueryOne(void* self, const v3_tuid iid, const v3_tuid ours, void** out)
{
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, ours)) {
        *out = self;
        return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
}

// A byte stream over a vector, for get_state and set_state.
struct Stream {
    // Must stay the first member, since saveState and loadState cast the address of the whole
    // Stream to v3_bstream**.
    const StreamVtable* vtable;
    std::vector<std::uint8_t> bytes;
    // Never goes beyond bytes.size(): read stops at the end and seek refuses targets past it. The
    // subtraction in read relies on this, being unsigned.
    std::size_t position = 0;

    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) { return QueryOne(self, iid, v3_bstream_iid, out); }
    static uint32_t V3_API ref(void*) { return 1; }
    static uint32_t V3_API unref(void*) { return 1; }
    static v3_result V3_API read(void* self, void* buffer, int32_t size, int32_t* done)
    {
        Stream& s = *static_cast<Stream*>(self);
        // What is left caps the read. With 10 bytes, position 8 and size 4, two bytes are copied
        // and done becomes 2. At the end the answer is still V3_OK with done 0, so the count is
        // what tells the reader that the data ran out.
        std::size_t n = s.bytes.size() - s.position;
        if (size >= 0 && n > static_cast<std::size_t>(size))
            n = static_cast<std::size_t>(size);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0)
            std::memcpy(buffer, s.bytes.data() + s.position, n);
        s.position += n;
        if (done)
            *done = static_cast<int32_t>(n);
        return V3_OK;
    }
    static v3_result V3_API write(void* self, void* buffer, int32_t size, int32_t* done)
    {
        Stream& s = *static_cast<Stream*>(self);
        const auto* begin = static_cast<const std::uint8_t*>(buffer);
        s.bytes.insert(s.bytes.end(), begin, begin + size);
        if (done)
            *done = size;
        return V3_OK;
    }
    static v3_result V3_API seek(void* self, int64_t pos, int32_t mode, int64_t* result)
    {
        Stream& s = *static_cast<Stream*>(self);
        // Any mode other than SET and CUR counts from the end. With 10 bytes and position 4, CUR
        // with pos 6 gives 10, which is accepted as the end; pos 7 gives 11, which is refused and
        // leaves the position as it was.
        const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? static_cast<int64_t>(s.position) : static_cast<int64_t>(s.bytes.size());
        const int64_t target = base + pos;
        if (target < 0 || target > static_cast<int64_t>(s.bytes.size()))
            return V3_INVALID_ARG;
        s.position = static_cast<std::size_t>(target);
        if (result)
            *result = target;
        return V3_OK;
    }
    static v3_result V3_API tell(void* self, int64_t* pos)
    {
        *pos = static_cast<int64_t>(static_cast<Stream*>(self)->position);
        return V3_OK;
    }
};

const StreamVtable kStreamVtable = {{Stream::query, Stream::ref, Stream::unref}, {Stream::read, Stream::write, Stream::seek, Stream::tell}};

} // namespace

// The host application a factory may be given: a name, and no classes.
struct HostApplication {
    // First member for the same reason as in Stream: the constructor passes the object's address
    // as a v3_funknown**.
    const v3_host_application_cpp* vtable;

    static v3_result V3_API query(void* self, const v3_tuid iid, void** out) { return QueryOne(self, iid, v3_host_application_iid, out); }
    static uint32_t V3_API ref(void*) { return 1; }
    static uint32_t V3_API unref(void*) { return 1; }
    static v3_result V3_API name(void*, v3_str_128 text)
    {
        const char* ours = "corvalen-vst3-host";
        std::size_t i = 0;
        // The test on i + 1 keeps the last of the 128 units free for the terminating zero, however
        // long the name becomes.
        for (; ours[i] != '\0' && i + 1 < 128; ++i)
            text[i] = static_cast<int16_t>(ours[i]);
        text[i] = 0;
        return V3_OK;
    }
    static v3_result V3_API create(void*, v3_tuid, v3_tuid, void** out)
    {
        *out = nullptr;
        return V3_NOT_IMPLEMENTED;
    }
};

const v3_host_application_cpp kHostApplicationVtable = [] {
    v3_host_application_cpp vtable{};
    vtable.query_interface = HostApplication::query;
    vtable.ref = HostApplication::ref;
    vtable.unref = HostApplication::unref;
    vtable.app.get_name = HostApplication::name;
    vtable.app.create_instance = HostApplication::create;
    return vtable;
}();

// One object serves every Plugin. It has static storage, so a factory may keep the pointer without
// any reference being counted.
HostApplication hostApplication{&kHostApplicationVtable};

// The host's side of an editor view: its frame, which answers for the run
// loop too (DPF's Linux views need one for their timers). The view never
// resizes here, and only timers are kept; file descriptors are not watched.
struct Plugin::Editor {
    // Frame and run loop each need a vtable pointer at their own address, so each is a separate
    // Object. The second field leads from whichever one the plug-in calls back to the shared
    // Editor.
    struct Object {
        const void* vtable;
        Editor* editor;
    };

    // Holds the reference that create_view gave; closeEditor returns it.
    v3_plugin_view** view = nullptr;
    std::vector<v3_timer_handler**> timers;
    // Both objects store this, and the plug-in keeps their addresses, so an Editor must stay where
    // it was built. Moving the unique_ptr that owns it is fine, because the Editor itself does not
    // move.
    Object frame{&kFrame, this};
    Object loop{&kLoop, this};

    static Editor* Of(void* self) { return static_cast<Object*>(self)->editor; }

    // Serves both objects. The base interface is always answered with the frame, even when the
    // loop is asked, so the two show one identity to a view that compares them.
    static v3_result V3_API query(void* self, const v3_tuid iid, void** out)
    {
        Editor* editor = Of(self);
        if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid)) {
            *out = &editor->frame;
            return V3_OK;
        }
        if (v3_tuid_match(iid, v3_run_loop_iid)) {
            *out = &editor->loop;
            return V3_OK;
        }
        *out = nullptr;
        return V3_NO_INTERFACE;
    }
    static uint32_t V3_API ref(void*) { return 1; }
    static uint32_t V3_API unref(void*) { return 1; }
    static v3_result V3_API resize(void*, v3_plugin_view**, v3_view_rect*) { return V3_NOT_IMPLEMENTED; }
    static v3_result V3_API addHandler(void*, v3_event_handler**, int) { return V3_OK; }
    static v3_result V3_API removeHandler(void*, v3_event_handler**) { return V3_OK; }
    // The interval is not kept: every registered handler runs once per idleEditor call, so the
    // caller's pace sets the timer rate.
    static v3_result V3_API addTimer(void* self, v3_timer_handler** handler, uint64_t)
    {
        Of(self)->timers.push_back(handler);
        return V3_OK;
    }
    // Removes one registration. A handler that is not in the list is passed over and still
    // answered with V3_OK.
    static v3_result V3_API removeTimer(void* self, v3_timer_handler** handler)
    {
        auto& timers = Of(self)->timers;
        const auto at = std::find(timers.begin(), timers.end(), handler);
        if (at != timers.end())
            timers.erase(at);
        return V3_OK;
    }

    static const v3_plugin_frame_cpp kFrame;
    static const v3_run_loop_cpp kLoop;
};

const v3_plugin_frame_cpp Plugin::Editor::kFrame = [] {
    v3_plugin_frame_cpp vtable{};
    vtable.query_interface = query;
    vtable.ref = ref;
    vtable.unref = unref;
    vtable.frame.resize_view = resize;
    return vtable;
}();

const v3_run_loop_cpp Plugin::Editor::kLoop = [] {
    v3_run_loop_cpp vtable{};
    vtable.query_interface = query;
    vtable.ref = ref;
    vtable.unref = unref;
    vtable.loop.register_event_handler = addHandler;
    vtable.loop.unregister_event_handler = removeHandler;
    vtable.loop.register_timer = addTimer;
    vtable.loop.unregister_timer = removeTimer;
    return vtable;
}();

// The references the Plugin owns, each released on its own. Once the constructor has finished,
// only controller may still be null, which is why the methods that use it test for it and the
// others do not.
struct Plugin::Interfaces {
    v3_plugin_factory** factory = nullptr;
    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
};

// The parameter changes of one block: one queue per parameter, one point each.
struct Plugin::Changes {
    // The plug-in gets a pointer to a Queue as an interface of its own, so here too the vtable
    // comes first.
    struct Queue {
        v3_param_value_queue_cpp* vtable;
        v3_param_id id;
        double value;
    };
    v3_param_changes_cpp* vtable;
    std::vector<Queue> queues;

    static v3_result V3_API query(void* self, const v3_tuid, void** out)
    {
        *out = self;
        return V3_OK;
    }
    static uint32_t V3_API ref(void*) { return 1; }
    static uint32_t V3_API unref(void*) { return 1; }

    static int32_t V3_API count(void* self) { return static_cast<int32_t>(static_cast<Changes*>(self)->queues.size()); }
    static v3_param_value_queue** V3_API data(void* self, int32_t index)
    {
        auto& queues = static_cast<Changes*>(self)->queues;
        if (index < 0 || static_cast<std::size_t>(index) >= queues.size())
            return nullptr;
        // Points into the vector itself. An Add could move the elements, so nothing may be added
        // while the plug-in is inside process; the queues are cleared only after that call
        // returns.
        return reinterpret_cast<v3_param_value_queue**>(&queues[static_cast<std::size_t>(index)]);
    }
    // Offers no queue to write to. This is how the output list in process stays empty.
    static v3_param_value_queue** V3_API add(void*, v3_param_id*, int32_t*) { return nullptr; }

    static v3_param_id V3_API queueId(void* self) { return static_cast<Queue*>(self)->id; }
    static int32_t V3_API points(void*) { return 1; }
    static v3_result V3_API point(void* self, int32_t index, int32_t* offset, double* value)
    {
        // points reports one point, so 0 is the only valid index.
        if (index != 0)
            return V3_INVALID_ARG;
        *offset = 0;
        *value = static_cast<Queue*>(self)->value;
        return V3_OK;
    }
    static v3_result V3_API addPoint(void*, int32_t, double, int32_t*) { return V3_NOT_IMPLEMENTED; }

    inline static v3_param_changes_cpp kVtable = {{query, ref, unref}, {count, data, add}};
    inline static v3_param_value_queue_cpp kQueueVtable = {{query, ref, unref}, {queueId, points, point, addPoint}};

    Changes() : vtable(&kVtable) {}
    void Add(v3_param_id id, double value) { queues.push_back(Queue{&kQueueVtable, id, value}); }
};

Plugin::Plugin(const std::string& path, bool hostContext)
    : library_(std::make_unique<loader::Library>(path)), i_(std::make_unique<Interfaces>()), changes_(std::make_unique<Changes>())
{
    // The entry tells the module where it lives and sets up its class ids.
    auto entry = reinterpret_cast<EntryProc>(library_->symbol(kEntry));
    // Looked up before the entry runs, so a module without a factory is turned away before any of
    // its own setup code is called.
    auto factoryProc = reinterpret_cast<FactoryProc>(library_->symbol("GetPluginFactory"));
    if (!factoryProc)
        throw std::runtime_error(path + " exports no GetPluginFactory");
#ifdef _WIN32
    // The entry is optional: when the symbol is null the call is skipped, and only an entry that
    // runs and returns false is an error.
    if (entry && !entry())
#else
    if (entry && !entry(nullptr))
#endif
        throw std::runtime_error(path + ": " + kEntry + " failed");
    i_->factory = factoryProc();
    if (!i_->factory)
        throw std::runtime_error(path + ": no factory");
    // Has to come before create_instance, so that the classes are made by a factory that already
    // knows its host. A factory without this newer interface is simply used without a context.
    v3_plugin_factory_3** factory3 = nullptr;
    if (hostContext && v3_cpp_obj_query_interface(i_->factory, v3_plugin_factory_3_iid, &factory3) == V3_OK && factory3) {
        reinterpret_cast<v3_plugin_factory_cpp*>(*factory3)->v3.set_host_context(factory3, reinterpret_cast<v3_funknown**>(&hostApplication));
        // The query added a reference; i_->factory keeps its own.
        Release(factory3);
    }

    const int32_t classes = v3_cpp_obj(i_->factory)->num_classes(i_->factory);
    // The first audio class that can be created wins and ends the loop. A class of another
    // category, or one whose creation fails, is passed over and the next is tried.
    for (int32_t c = 0; c < classes && !i_->component; ++c) {
        v3_class_info info{};
        if (v3_cpp_obj(i_->factory)->get_class_info(i_->factory, c, &info) != V3_OK || std::strcmp(info.category, "Audio Module Class") != 0)
            continue;
        void* object = nullptr;
        if (v3_cpp_obj(i_->factory)->create_instance(i_->factory, info.class_id, v3_component_iid, &object) == V3_OK) {
            i_->component = static_cast<v3_component**>(object);
            className_ = info.name;
        }
    }
    if (!i_->component)
        throw std::runtime_error(path + ": no audio module class");
    // Null is passed even when hostContext is set: the host application goes to the factory alone.
    if (v3_cpp_obj_initialize(i_->component, nullptr) != V3_OK)
        throw std::runtime_error(path + ": the component does not initialise without a host context");
    // Processor and controller are further interfaces of the component, asked for after it is
    // initialised. Each successful query adds a reference that the destructor gives back.
    if (v3_cpp_obj_query_interface(i_->component, v3_audio_processor_iid, &i_->processor) != V3_OK || !i_->processor)
        throw std::runtime_error(path + ": no audio processor");
    // A component without a controller of its own is still run; it has no parameters then.
    if (v3_cpp_obj_query_interface(i_->component, v3_edit_controller_iid, &i_->controller) != V3_OK)
        i_->controller = nullptr;
}

Plugin::~Plugin()
{
    // The order matters. The view came from the controller and goes first, then processing stops
    // while the processor is still held. The component is terminated before its last reference
    // goes, and the factory follows.
    closeEditor();
    deactivate();
    Release(i_->controller);
    Release(i_->processor);
    if (i_->component)
        v3_cpp_obj_terminate(i_->component);
    Release(i_->component);
    Release(i_->factory);
    // Runs last, when no interface is held any more. library_ is a member, so it is still there
    // during this body and is destroyed only afterwards.
    if (auto exit = reinterpret_cast<bool (*)()>(library_->symbol(kExit)))
        exit();
}

std::vector<ParameterInfo> Plugin::parameters() const
{
    std::vector<ParameterInfo> out;
    // No controller means an empty list, not an error, whereas parameter and setParameter throw in
    // that case.
    if (!i_->controller)
        return out;
    const int32_t count = v3_cpp_obj(i_->controller)->get_parameter_count(i_->controller);
    for (int32_t p = 0; p < count; ++p) {
        v3_param_info info{};
        if (v3_cpp_obj(i_->controller)->get_parameter_info(i_->controller, p, &info) == V3_OK)
            out.push_back({info.param_id, Narrow(info.title), Narrow(info.units), info.default_normalised_value, info.flags});
    }
    return out;
}

std::uint32_t Plugin::parameterId(const std::string& title) const
{
    // Asks the controller for the whole list on every call, so keep the id when it is needed
    // often. If two parameters share a title, the first one is returned.
    for (const ParameterInfo& p : parameters())
        if (p.title == title)
            return p.id;
    throw std::runtime_error("no parameter " + title);
}

double Plugin::parameter(std::uint32_t id) const
{
    if (!i_->controller)
        throw std::runtime_error("no controller");
    auto* c = v3_cpp_obj(i_->controller);
    // The controller stores the value as 0..1 and also does the conversion, so the result is in
    // the same units that setParameter takes.
    return c->normalised_parameter_to_plain(i_->controller, id, c->get_parameter_normalised(i_->controller, id));
}

bool Plugin::activate(double rate, std::int32_t maxFrames)
{
    // Setup is only allowed on an inactive component, so a second activate, for a new rate say,
    // first shuts down the running one.
    deactivate();
    // One entry per bus: the two speaker bits together make a single stereo arrangement, and the
    // 1s in the next call count buses, not channels.
    v3_speaker_arrangement stereo[1] = {V3_SPEAKER_L | V3_SPEAKER_R};
    v3_cpp_obj(i_->processor)->set_bus_arrangements(i_->processor, stereo, 1, stereo, 1);
    v3_cpp_obj(i_->component)->activate_bus(i_->component, V3_AUDIO, V3_INPUT, 0, true);
    v3_cpp_obj(i_->component)->activate_bus(i_->component, V3_AUDIO, V3_OUTPUT, 0, true);
    // The sample size and mode here have to match those that process puts in its data.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxFrames, rate};
    if (v3_cpp_obj(i_->processor)->setup_processing(i_->processor, &setup) != V3_OK)
        return false;
    if (v3_cpp_obj(i_->component)->set_active(i_->component, true) != V3_OK)
        return false;
    v3_cpp_obj(i_->processor)->set_processing(i_->processor, true);
    // Set only after every step that can fail, so after a false return process refuses blocks and
    // deactivate has nothing to do.
    active_ = true;
    return true;
}

void Plugin::deactivate()
{
    if (!active_)
        return;
    // The reverse of activate: processing stops before the component is made inactive. Calling
    // this when nothing is active is harmless, and the destructor relies on that.
    v3_cpp_obj(i_->processor)->set_processing(i_->processor, false);
    v3_cpp_obj(i_->component)->set_active(i_->component, false);
    active_ = false;
}

void Plugin::setParameter(std::uint32_t id, double plain)
{
    if (!i_->controller)
        throw std::runtime_error("no controller");
    // Hosts keep normalized values in 0..1; a plain value beyond the range
    // reaches the plug-in as the end of it.
    double normalized = v3_cpp_obj(i_->controller)->plain_parameter_to_normalised(i_->controller, id, plain);
    // Written as a negation so that NaN, for which every comparison is false, also becomes 0. So
    // -0.2 and NaN give 0, and 1.3 gives 1.
    if (!(normalized >= 0.0))
        normalized = 0.0;
    if (normalized > 1.0)
        normalized = 1.0;
    // The controller is told at once, so parameter reads the new value before any block has run.
    // The processor learns it from the queue, which keeps waiting while the plug-in is inactive.
    v3_cpp_obj(i_->controller)->set_parameter_normalised(i_->controller, id, normalized);
    changes_->Add(id, normalized);
}

bool Plugin::process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames)
{
    // Returns before the queue is touched, so changes made before activate are still there for the
    // first real block.
    if (!active_)
        return false;
    // The bus record has one non-const pointer type for both directions, hence the cast on the
    // input. All four buffers must hold frames samples, and frames must stay within the maxFrames
    // given to activate.
    float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
    float* outputs[2] = {outL, outR};
    v3_audio_bus_buffers in{};
    in.num_channels = 2;
    in.channel_buffers_32 = inputs;
    v3_audio_bus_buffers out{};
    out.num_channels = 2;
    out.channel_buffers_32 = outputs;
    Changes* changes = changes_.get();
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.input_params = reinterpret_cast<v3_param_changes**>(changes);
    // Somewhere for the plug-in's own changes, which this host drops.
    Changes none;
    data.output_params = reinterpret_cast<v3_param_changes**>(&none);
    const bool ok = v3_cpp_obj(i_->processor)->process(i_->processor, &data) == V3_OK;
    // Cleared whether or not the call succeeded, so a change is offered to exactly one block.
    changes_->queues.clear();
    return ok;
}

std::vector<std::uint8_t> Plugin::saveState() const
{
    Stream stream{&kStreamVtable, {}, 0};
    auto** s = reinterpret_cast<v3_bstream**>(&stream);
    if (v3_cpp_obj(i_->component)->get_state(i_->component, s) != V3_OK)
        throw std::runtime_error("get_state failed");
    return stream.bytes;
}

bool Plugin::loadState(const std::vector<std::uint8_t>& data)
{
    Stream stream{&kStreamVtable, data, 0};
    auto** s = reinterpret_cast<v3_bstream**>(&stream);
    if (v3_cpp_obj(i_->component)->set_state(i_->component, s) != V3_OK)
        return false;
    // As hosts do: the controller learns the component's state too.
    if (i_->controller) {
        // set_state has moved the position, so the stream is rewound for the controller to read
        // the same bytes from the start.
        stream.position = 0;
        v3_cpp_obj(i_->controller)->set_component_state(i_->controller, s);
    }
    return true;
}

bool Plugin::openEditor(std::uintptr_t parent)
{
#ifdef _WIN32
    const char* platform = "HWND";
#else
    const char* platform = "X11EmbedWindowID";
#endif
    // One editor at a time: a second call returns false and leaves the open one alone.
    if (!i_->controller || editor_)
        return false;
    auto** view = reinterpret_cast<v3_plugin_view**>(v3_cpp_obj(i_->controller)->create_view(i_->controller, "editor"));
    if (!view)
        return false;
    auto editor = std::make_unique<Editor>();
    editor->view = view;
    auto* v = v3_cpp_obj(view);
    // The chain stops at the first refusal. The frame is set before attaching, so the view can
    // already ask it for the run loop and register timers while it attaches. editor_ is filled
    // only when all three succeed.
    if (v->is_platform_type_supported(view, platform) != V3_OK ||
        v->set_frame(view, reinterpret_cast<v3_plugin_frame**>(&editor->frame)) != V3_OK ||
        v->attached(view, reinterpret_cast<void*>(parent), platform) != V3_OK) {
        v3_cpp_obj_unref(view);
        return false;
    }
    editor_ = std::move(editor);
    return true;
}

void Plugin::idleEditor()
{
    if (!editor_)
        return;
    // Walks a copy, because a handler may register or unregister timers while it runs, and that
    // would invalidate iterators into the real list.
    for (v3_timer_handler** timer : std::vector<v3_timer_handler**>(editor_->timers))
        v3_cpp_obj(timer)->on_timer(timer);
}

void Plugin::closeEditor()
{
    if (!editor_)
        return;
    // The view is detached and released before the Editor is destroyed, since it may still call
    // the frame or unregister its timers during both calls.
    v3_cpp_obj(editor_->view)->removed(editor_->view);
    v3_cpp_obj_unref(editor_->view);
    editor_.reset();
}

} // namespace vst3host
