/*
 * Hosts one CLAP plug-in: loads its module, creates the plug-in against a host table whose
 * host_data is the Plugin itself, and routes the plug-in's C callbacks back to that object.
 * Parameter changes collect in one event list, which process and flush both hand over and then
 * empty. Calls keep CLAP's order: activate, start_processing at the first block, stop_processing
 * before deactivate, then destroy, with the module's entry shut down last. State passes through a
 * byte buffer dressed as CLAP streams.
 */
#include "hosts/clap/ClapHost.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace claphost {

namespace {

// Answers restart, process and callback requests alike; nothing is scheduled for any of them.
void CLAP_ABI ignoreRequest(const clap_host_t*) {}

// The host's side of an editor: its window never resizes, and it keeps
// whatever timers the editor asks for, run by idleEditor.
void CLAP_ABI ignoreHints(const clap_host_t*) {}
bool CLAP_ABI refuseResize(const clap_host_t*, std::uint32_t, std::uint32_t) { return false; }
bool CLAP_ABI refuse(const clap_host_t*) { return false; }
void CLAP_ABI ignoreClosed(const clap_host_t*, bool) {}
// Filled by position: the two refuse entries answer the editor's requests to show and to hide its
// window.
const clap_host_gui_t kHostGui{ignoreHints, refuseResize, refuse, refuse, ignoreClosed};

// The period asked for is not kept: each idleEditor call fires the timer, however long its
// interval.
bool CLAP_ABI registerTimer(const clap_host_t* host, std::uint32_t, clap_id* id)
{
    *id = static_cast<Plugin*>(host->host_data)->addTimer();
    return true;
}
bool CLAP_ABI unregisterTimer(const clap_host_t* host, clap_id id)
{
    static_cast<Plugin*>(host->host_data)->removeTimer(id);
    return true;
}
const clap_host_timer_support_t kHostTimer{registerTimer, unregisterTimer};

// The tables returned are static, so the plug-in may keep the pointers. Null is CLAP's answer for
// an extension the host lacks.
const void* CLAP_ABI hostExtension(const clap_host_t*, const char* id)
{
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &kHostGui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &kHostTimer;
    return nullptr;
}

} // namespace

Module::Module(const std::string& path) : library_(path)
{
    entry_ = static_cast<const clap_plugin_entry_t*>(library_.symbol("clap_entry"));
    if (!entry_)
        throw std::runtime_error(path + " exports no clap_entry");
    // The version is checked first, because init may only be called through an entry whose layout
    // is compatible.
    if (!clap_version_is_compatible(entry_->clap_version) || !entry_->init(path.c_str()))
        throw std::runtime_error(path + ": clap_entry init failed");
    factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory_ || factory_->get_plugin_count(factory_) == 0) {
        // A constructor that throws gets no destructor call, so the init that succeeded is
        // balanced here.
        entry_->deinit();
        throw std::runtime_error(path + " has no plug-in factory");
    }
}

Module::~Module()
{
    // Runs before library_ is destroyed, while the entry's code is still loaded.
    entry_->deinit();
}

// The events of one call: parameter values in, anything the plug-in sends
// out is accepted and dropped.
struct Plugin::Events {
    std::vector<clap_event_param_value_t> values;
    // Both lists carry this object's address as their context, so an Events must not be copied or
    // moved; Plugin keeps it on the heap.
    clap_input_events_t in{this, &size, &get};
    clap_output_events_t out{this, &push};

    static std::uint32_t CLAP_ABI size(const clap_input_events_t* list)
    {
        return static_cast<std::uint32_t>(static_cast<Events*>(list->ctx)->values.size());
    }
    static const clap_event_header_t* CLAP_ABI get(const clap_input_events_t* list, std::uint32_t index)
    {
        auto& values = static_cast<Events*>(list->ctx)->values;
        // The header is the first member of the event, so its address stands for the whole event.
        // It stays valid during the call because the list is cleared only afterwards.
        return index < values.size() ? &values[index].header : nullptr;
    }
    static bool CLAP_ABI push(const clap_output_events_t*, const clap_event_header_t*) { return true; }
};

Plugin::Plugin(const std::string& path, const std::string& id)
    : module_(std::make_unique<Module>(path)), events_(std::make_unique<Events>())
{
    host_.clap_version = CLAP_VERSION;
    host_.name = "corvalen-clap-host";
    host_.vendor = "Varnhold";
    host_.url = "";
    host_.version = "1";
    host_.host_data = this;
    host_.get_extension = hostExtension;
    host_.request_restart = ignoreRequest;
    host_.request_process = ignoreRequest;
    host_.request_callback = ignoreRequest;

    const clap_plugin_factory_t* factory = module_->factory();
    std::string pluginId = id;
    // Module has already refused a factory that counts no plug-ins, so index 0 exists.
    if (pluginId.empty())
        pluginId = factory->get_plugin_descriptor(factory, 0)->id;
    plugin_ = factory->create_plugin(factory, &host_, pluginId.c_str());
    if (!plugin_)
        throw std::runtime_error(path + ": no plug-in " + pluginId);
    // Extensions may not be queried before init, and a failed init still needs destroy, which the
    // destructor would not reach from here.
    if (!plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        throw std::runtime_error(path + ": plug-in init failed");
    }
    // Either pointer may stay null; the methods that use them check first.
    params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
}

Plugin::~Plugin()
{
    // The editor and the processing end before destroy. The module is a member, so it goes only
    // after this body.
    closeEditor();
    deactivate();
    plugin_->destroy(plugin_);
}

std::uint32_t Plugin::parameterCount() const
{
    return params_ ? params_->count(plugin_) : 0;
}

clap_param_info_t Plugin::parameterInfo(std::uint32_t index) const
{
    clap_param_info_t info{};
    if (!params_ || !params_->get_info(plugin_, index, &info))
        throw std::runtime_error("no parameter " + std::to_string(index));
    return info;
}

double Plugin::parameter(clap_id id) const
{
    double value = 0.0;
    if (!params_ || !params_->get_value(plugin_, id, &value))
        throw std::runtime_error("no value for parameter " + std::to_string(id));
    return value;
}

std::string Plugin::parameterText(clap_id id, double value) const
{
    char text[CLAP_NAME_SIZE] = {};
    // Unlike parameter, a failure here gives an empty string and no exception.
    if (!params_ || !params_->value_to_text(plugin_, id, value, text, sizeof text))
        return "";
    return text;
}

bool Plugin::activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    // CLAP activates only an inactive plug-in, so a change of rate or block limits goes through a
    // full stop.
    deactivate();
    active_ = plugin_->activate(plugin_, rate, minFrames, maxFrames);
    return active_;
}

void Plugin::deactivate()
{
    // Processing stops before deactivation, as CLAP requires. With both flags cleared, a second
    // call does nothing.
    if (processing_)
        plugin_->stop_processing(plugin_);
    processing_ = false;
    if (active_)
        plugin_->deactivate(plugin_);
    active_ = false;
}

void Plugin::setParameter(clap_id id, double value)
{
    clap_event_param_value_t event{};
    event.header.size = sizeof event;
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.header.flags = 0;
    event.param_id = id;
    event.cookie = nullptr;
    // Minus one is CLAP's wildcard in these four fields: the value applies to the parameter as a
    // whole, not to one note.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    // Order is kept, so of two values queued for one parameter the later one arrives last.
    events_->values.push_back(event);
}

void Plugin::flush()
{
    if (params_)
        params_->flush(plugin_, &events_->in, &events_->out);
    // Emptied even without a params extension, so that the values do not turn up in a later block.
    events_->values.clear();
}

clap_process_status Plugin::process(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames)
{
    // Leaves the queue alone, so values set while inactive wait for a later process or flush.
    if (!active_)
        return CLAP_PROCESS_ERROR;
    if (!processing_)
        processing_ = plugin_->start_processing(plugin_);
    // CLAP's buffers take non-const pointers for inputs too; the cast relies on the plug-in only
    // reading them.
    float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
    float* outputs[2] = {outL, outR};
    clap_audio_buffer_t in{inputs, nullptr, 2, 0, 0};
    clap_audio_buffer_t out{outputs, nullptr, 2, 0, 0};
    clap_process_t call{};
    // Frames run before this call: blocks of 1, 37 and 256 start at 0, 1 and 38. Reactivating does
    // not reset the count.
    call.steady_time = steadyTime_;
    call.frames_count = frames;
    call.transport = nullptr;
    call.audio_inputs = &in;
    call.audio_outputs = &out;
    call.audio_inputs_count = 1;
    call.audio_outputs_count = 1;
    call.in_events = &events_->in;
    call.out_events = &events_->out;
    const clap_process_status status = plugin_->process(plugin_, &call);
    // Without this the same values would be sent again with every block.
    events_->values.clear();
    steadyTime_ += frames;
    return status;
}

namespace {

struct Buffer {
    std::vector<std::uint8_t> bytes;
    std::size_t offset = 0;

    static std::int64_t CLAP_ABI write(const clap_ostream_t* stream, const void* data, std::uint64_t size)
    {
        auto& bytes = static_cast<Buffer*>(stream->ctx)->bytes;
        const auto* begin = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
        return static_cast<std::int64_t>(size);
    }
    // As much as asked for: DPF's reader (1.6) takes a short read for the
    // end of a key or value, so a host must not cut the stream into pieces.
    static std::int64_t CLAP_ABI read(const clap_istream_t* stream, void* data, std::uint64_t size)
    {
        auto& buffer = *static_cast<Buffer*>(stream->ctx);
        // With 10 bytes held and offset 8, a request for 4 copies 2 and moves the offset to 10.
        // The next read returns 0, which CLAP takes as the end of the stream.
        std::uint64_t n = buffer.bytes.size() - buffer.offset;
        if (n > size)
            n = size;
        if (n > 0)
            std::memcpy(data, buffer.bytes.data() + buffer.offset, n);
        buffer.offset += n;
        return static_cast<std::int64_t>(n);
    }
};

} // namespace

std::vector<std::uint8_t> Plugin::saveState() const
{
    Buffer buffer;
    clap_ostream_t stream{&buffer, &Buffer::write};
    // A failed save throws, while loadState reports failure by returning false.
    if (!state_ || !state_->save(plugin_, &stream))
        throw std::runtime_error("state save failed");
    return buffer.bytes;
}

bool Plugin::loadState(const std::vector<std::uint8_t>& data)
{
    Buffer buffer{data, 0};
    clap_istream_t stream{&buffer, &Buffer::read};
    return state_ && state_->load(plugin_, &stream);
}

bool Plugin::openEditor(std::uintptr_t parent)
{
#ifdef _WIN32
    const char* api = CLAP_WINDOW_API_WIN32;
#else
    const char* api = CLAP_WINDOW_API_X11;
#endif
    gui_ = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    timerSupport_ = static_cast<const clap_plugin_timer_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
    const bool floating = parent == 0;
    // create comes last in the chain, so a false return here leaves no editor to destroy.
    if (!gui_ || !gui_->is_api_supported(plugin_, api, floating) || !gui_->create(plugin_, api, floating))
        return false;
    clap_window_t window{};
    window.api = api;
#ifdef _WIN32
    window.win32 = reinterpret_cast<clap_hwnd>(parent);
#else
    window.x11 = static_cast<clap_xwnd>(parent);
#endif
    // A floating editor has no parent to set; an embedded one is shown only once its parent was
    // accepted.
    editorOpen_ = (floating || gui_->set_parent(plugin_, &window)) && gui_->show(plugin_);
    // closeEditor skips an editor not marked open, so the one just created is destroyed here.
    if (!editorOpen_)
        gui_->destroy(plugin_);
    return editorOpen_;
}

void Plugin::idleEditor()
{
    if (!editorOpen_ || !timerSupport_)
        return;
    // Walks a copy, because on_timer may register or unregister timers and so change timers_
    // during the loop.
    for (const clap_id id : std::vector<clap_id>(timers_))
        timerSupport_->on_timer(plugin_, id);
}

void Plugin::closeEditor()
{
    if (!editorOpen_)
        return;
    gui_->hide(plugin_);
    gui_->destroy(plugin_);
    editorOpen_ = false;
}

clap_id Plugin::addTimer()
{
    // Ids count up from 1 and freed ones are not handed out again.
    timers_.push_back(nextTimer_);
    return nextTimer_++;
}

void Plugin::removeTimer(clap_id id)
{
    // An unknown id is ignored, and unregisterTimer reports success either way.
    const auto at = std::find(timers_.begin(), timers_.end(), id);
    if (at != timers_.end())
        timers_.erase(at);
}

} // namespace claphost
