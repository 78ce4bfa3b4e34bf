/*
 * Hosts one LV2 plug-in: loads the binary, instantiates its first descriptor, connects the ports
 * and activates it, all in the constructor. Event and control ports stay connected to memory the
 * Plugin owns, while run connects the audio ports anew for each block. Saved state leaves as URI
 * strings and bytes, and restoring maps the strings to numbers again. One URI table serves the
 * features, the events and the state.
 */
#include "hosts/lv2/Lv2Host.h"

#include "lv2/atom.h"
#include "lv2/buf-size.h"
#include "lv2/lv2.h"
#include "lv2/options.h"
#include "lv2/state.h"
#include "lv2/urid.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace lv2host {

// The features and options point into this object, and the plug-in may keep those pointers, so it
// must stay at one address for the plug-in's whole life.
struct Plugin::Host {
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &Map};
    std::int32_t maxBlock = 8192;
    // The second, zeroed entry ends the list, as the null pointer ends features.
    LV2_Options_Option options[2] = {{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}, {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature* features[3] = {&mapFeature, &optionsFeature, nullptr};
    LV2_Atom_Sequence eventsIn{};
    std::vector<std::uint8_t> eventsOut = std::vector<std::uint8_t>(8192);
    LV2_URID chunk = 0;

    // URIDs count from 1 in the order first asked for.
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri)
    {
        // The first URI asked for gets 1, the next 2, and asking for the first again returns 1.
        // Zero is never given out, since LV2 reserves it for no URID.
        auto& uris = static_cast<Host*>(handle)->uris;
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
};

Plugin::Plugin(const std::string& bundle, const std::string& binary, const Ports& ports, double rate, Features features)
    : host_(std::make_unique<Host>()), library_(std::make_unique<loader::Library>(bundle + "/" + binary)), ports_(ports),
      controls_(ports.controls, 0.0f)
{
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(library_->symbol("lv2_descriptor"));
    descriptor_ = entry ? entry(0) : nullptr;
    if (!descriptor_)
        throw std::runtime_error(binary + " has no LV2 descriptor");
    // The one option DPF asks for: the largest block the host will run.
    host_->options[0].key = Host::Map(host_.get(), LV2_BUF_SIZE__maxBlockLength);
    host_->options[0].size = sizeof host_->maxBlock;
    host_->options[0].type = Host::Map(host_.get(), LV2_ATOM__Int);
    host_->options[0].value = &host_->maxBlock;
    const LV2_Feature* none[1] = {nullptr};
    // kNone passes an empty list, still ended by null as LV2 requires.
    handle_ = descriptor_->instantiate(descriptor_, rate, (bundle + "/").c_str(), features == Features::kNone ? none : host_->features);
    if (!handle_)
        throw std::runtime_error(binary + " did not instantiate");
    // A size of just the body header marks a sequence without events.
    host_->eventsIn.atom.size = sizeof(LV2_Atom_Sequence_Body);
    host_->eventsIn.atom.type = Host::Map(host_.get(), LV2_ATOM__Sequence);
    descriptor_->connect_port(handle_, ports_.eventsIn, &host_->eventsIn);
    descriptor_->connect_port(handle_, ports_.eventsOut, host_->eventsOut.data());
    host_->chunk = Host::Map(host_.get(), LV2_ATOM__Chunk);
    // The plug-in keeps these addresses and reads them in run, so controls_ must not be resized
    // from here on.
    for (std::uint32_t i = 0; i < ports_.controls; ++i)
        descriptor_->connect_port(handle_, ports_.firstControl + i, &controls_[i]);
    // LV2 lets a plug-in leave activate and deactivate null.
    if (descriptor_->activate)
        descriptor_->activate(handle_);
}

Plugin::~Plugin()
{
    if (descriptor_->deactivate)
        descriptor_->deactivate(handle_);
    descriptor_->cleanup(handle_);
}

void Plugin::run(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames)
{
    descriptor_->connect_port(handle_, ports_.audioIn[0], const_cast<float*>(inL));
    descriptor_->connect_port(handle_, ports_.audioIn[1], const_cast<float*>(inR));
    descriptor_->connect_port(handle_, ports_.audioOut[0], outL);
    descriptor_->connect_port(handle_, ports_.audioOut[1], outR);
    // The output sequence gets its capacity back before every run.
    auto* out = reinterpret_cast<LV2_Atom*>(host_->eventsOut.data());
    // An atom's size leaves out its own header: of 8192 bytes, 8 are header and 8184 are offered.
    // The plug-in overwrites size and type with what it wrote, hence the reset.
    out->size = static_cast<uint32_t>(host_->eventsOut.size() - sizeof(LV2_Atom));
    out->type = host_->chunk;
    descriptor_->run(handle_, frames);
}

namespace {

const LV2_State_Interface* StateOf(const _LV2_Descriptor* descriptor)
{
    // extension_data may itself be null in a descriptor, which counts here as having no state.
    const void* state = descriptor->extension_data ? descriptor->extension_data(LV2_STATE__interface) : nullptr;
    if (!state)
        throw std::runtime_error("the plug-in has no state interface");
    return static_cast<const LV2_State_Interface*>(state);
}

struct Saving {
    std::vector<std::string>* uris;
    std::vector<Plugin::Property> properties;

    static LV2_State_Status Store(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size, std::uint32_t type, std::uint32_t)
    {
        auto& saving = *static_cast<Saving*>(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        // URIDs start at 1, so key 3 is the string at index 2. The value is copied, because the
        // plug-in's pointer need only last for this call.
        saving.properties.push_back({(*saving.uris)[key - 1], (*saving.uris)[type - 1], std::vector<std::uint8_t>(bytes, bytes + size)});
        return LV2_STATE_SUCCESS;
    }
};

// Each value in an allocation of its own size, so that a read past its end
// is one the sanitizers see.
struct Restoring {
    struct Held {
        LV2_URID key;
        LV2_URID type;
        std::size_t size;
        std::unique_ptr<std::uint8_t[]> bytes;
    };
    std::vector<Held> held;

    static const void* Retrieve(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type, std::uint32_t* flags)
    {
        for (const Held& h : static_cast<Restoring*>(handle)->held) {
            if (h.key != key)
                continue;
            *size = h.size;
            *type = h.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // The memory stays owned by held, which outlives the restore call that reads it.
            return h.bytes.get();
        }
        // Null tells the plug-in that the key was not saved.
        return nullptr;
    }
};

} // namespace

std::vector<Plugin::Property> Plugin::saveState()
{
    Saving saving{&host_->uris, {}};
    if (StateOf(descriptor_)->save(handle_, &Saving::Store, &saving, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host_->features) != LV2_STATE_SUCCESS)
        throw std::runtime_error("state save failed");
    return saving.properties;
}

int Plugin::restoreState(const std::vector<Property>& properties)
{
    Restoring restoring;
    for (const Property& p : properties) {
        // A zero-length array still has a non-null address, so an empty value is not mistaken for
        // a missing key.
        auto bytes = std::make_unique<std::uint8_t[]>(p.value.size());
        if (!p.value.empty())
            std::memcpy(bytes.get(), p.value.data(), p.value.size());
        // Numbers may differ between instances, so key and type go through this instance's table,
        // where a URI the plug-in already mapped gets the same number.
        restoring.held.push_back({Host::Map(host_.get(), p.key.c_str()), Host::Map(host_.get(), p.type.c_str()), p.value.size(), std::move(bytes)});
    }
    // The plug-in's status is returned as it is; only a missing state interface throws.
    return StateOf(descriptor_)->restore(handle_, &Restoring::Retrieve, &restoring, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host_->features);
}

} // namespace lv2host

