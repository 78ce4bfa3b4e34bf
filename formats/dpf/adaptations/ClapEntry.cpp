// The CLAP entry hosts call, in front of DPF's (built as dpf_clap_entry, see
// ClapTarget.cmake). It hands out DPF's plug-ins as they are but for the
// state: DPF 1.6 applies a state as it reads it, the program first, and
// answers true whatever it found (StateText.h). Here the host's stream is
// read whole, at most kMaxStateText bytes, and checked; DPF reads only a
// state it takes whole, and anything else is refused, false to the host,
// with nothing changed.

#undef clap_entry
#include "src/clap/entry.h"
#include "src/clap/ext/state.h"
#include "src/clap/plugin-factory.h"

#include "formats/dpf/StateText.h"

#include <cstring>
#include <new>

extern "C" const clap_plugin_entry_t dpf_clap_entry;

namespace {

// One plug-in as the host holds it: DPF's own record, whose functions find
// DPF's instance through plugin_data, with our destroy and extensions.
struct Instance {
    clap_plugin_t plugin; // first, so that the host's pointer is the Instance's
    const clap_plugin_t* dpf;
};

const clap_plugin_t* Dpf(const clap_plugin_t* plugin)
{
    return reinterpret_cast<const Instance*>(plugin)->dpf;
}

const clap_plugin_state_t* DpfState(const clap_plugin_t* plugin)
{
    return static_cast<const clap_plugin_state_t*>(Dpf(plugin)->get_extension(Dpf(plugin), CLAP_EXT_STATE));
}

// The checked text, read by DPF as the host's stream would be, in whole reads.
struct Text {
    const char* bytes;
    std::size_t size;
    std::size_t at;

    static std::int64_t CLAP_ABI Read(const clap_istream_t* stream, void* buffer, std::uint64_t size)
    {
        Text& text = *static_cast<Text*>(stream->ctx);
        const std::size_t n = size < text.size - text.at ? static_cast<std::size_t>(size) : text.size - text.at;
        if (n > 0)
            std::memcpy(buffer, text.bytes + text.at, n);
        text.at += n;
        return static_cast<std::int64_t>(n);
    }
};

bool CLAP_ABI SaveState(const clap_plugin_t* plugin, const clap_ostream_t* stream)
{
    return DpfState(plugin)->save(plugin, stream);
}

bool CLAP_ABI LoadState(const clap_plugin_t* plugin, const clap_istream_t* stream)
{
    char bytes[corvalen::dpf::kMaxStateText];
    std::size_t size = 0;
    while (size < sizeof bytes) {
        const std::int64_t n = stream->read(stream, bytes + size, sizeof bytes - size);
        if (n < 0 || static_cast<std::uint64_t>(n) > sizeof bytes - size)
            return false;
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    const std::size_t length = corvalen::dpf::CheckStateText(bytes, size);
    if (length == 0)
        return false;
    Text text{bytes, length, 0};
    const clap_istream_t checked{&text, &Text::Read};
    return DpfState(plugin)->load(plugin, &checked);
}

const clap_plugin_state_t kState{SaveState, LoadState};

const void* CLAP_ABI GetExtension(const clap_plugin_t* plugin, const char* id)
{
    const void* dpf = Dpf(plugin)->get_extension(plugin, id);
    return dpf && std::strcmp(id, CLAP_EXT_STATE) == 0 ? &kState : dpf;
}

void CLAP_ABI Destroy(const clap_plugin_t* plugin)
{
    const clap_plugin_t* dpf = Dpf(plugin);
    delete reinterpret_cast<const Instance*>(plugin);
    dpf->destroy(dpf);
}

const clap_plugin_factory_t* DpfFactory()
{
    return static_cast<const clap_plugin_factory_t*>(dpf_clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

std::uint32_t CLAP_ABI PluginCount(const clap_plugin_factory_t*)
{
    return DpfFactory()->get_plugin_count(DpfFactory());
}

const clap_plugin_descriptor_t* CLAP_ABI Descriptor(const clap_plugin_factory_t*, std::uint32_t index)
{
    return DpfFactory()->get_plugin_descriptor(DpfFactory(), index);
}

const clap_plugin_t* CLAP_ABI CreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    const clap_plugin_t* dpf = DpfFactory()->create_plugin(DpfFactory(), host, id);
    if (!dpf)
        return nullptr;
    Instance* instance = new (std::nothrow) Instance{*dpf, dpf};
    if (!instance) {
        dpf->destroy(dpf);
        return nullptr;
    }
    instance->plugin.destroy = Destroy;
    instance->plugin.get_extension = GetExtension;
    return &instance->plugin;
}

const clap_plugin_factory_t kFactory{PluginCount, Descriptor, CreatePlugin};

bool CLAP_ABI Init(const char* path)
{
    return dpf_clap_entry.init(path);
}

void CLAP_ABI Deinit()
{
    dpf_clap_entry.deinit();
}

const void* CLAP_ABI GetFactory(const char* id)
{
    const void* dpf = dpf_clap_entry.get_factory(id);
    return dpf && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : dpf;
}

} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION, Init, Deinit, GetFactory};
