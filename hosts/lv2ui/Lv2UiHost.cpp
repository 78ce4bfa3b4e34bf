// An LV2 UI host for testing the editor, never shipped: it loads the
// bundle's UI module, gives it a window of its own on the X display, hands
// it control values and prints what the editor sends back.
//
//   corvalen-lv2ui-host BUNDLE [--scale F] [--rate HZ]
//
// Standard input takes one command a line, as many in one write as come:
//   set SYMBOL VALUE   a control's value, as a host passes a port's value in
//   resize W H         the window and the editor in it made W x H pixels,
//                      as a host resizes an embedded editor (answered by
//                      "resize W H")
//   sync               answered by "synced", after every line the editor has
//                      printed until then
//   state KEY VALUE    a state key's value handed to the editor as DPF's
//                      plug-in side hands it over when the editor opens
//                      (answered by "state KEY")
//   probe SYMBOL VALUE set, as a host passes it, and then watch the decay
//                      plot until a frame shows it changed (a benchmark's
//                      probe: answered by "shown")
//   quit
// Standard output gets one line per event, flushed at once:
//   layout NAME X Y W H        where the editor draws a thing, in window pixels
//   ready WIDTH HEIGHT         the editor is up, at this size
//   write SYMBOL VALUE         the editor set a control (a port write)
//   touch SYMBOL 1|0           the editor began or ended a gesture
//   message PORT SIZE TEXT     the editor wrote anything else to a port (its
//                              printable bytes, the others as |)
//   set SYMBOL                 a set command was passed in
//   state KEY                  a state command was passed in
//   synced                     the answer to sync
//   shown SYMBOL MS DRAW_MS    the first frame whose decay plot differs from
//                              the one before the probe's change: MS after
//                              the change, the last DRAW_MS of them in the
//                              idle call that drew it

#include "formats/dpf/ParameterIndex.h"
#include "formats/editor/EditorLayout.h"
#include "hosts/loader/Library.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace layout = corvalen::editor::layout;

struct Port {
    std::uint32_t index;
    std::string symbol;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "lv2ui-host: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The control ports, in index order, as DPF's generator writes them: each
// port's lv2:index comes before its lv2:symbol. The outputs (the levels)
// come after the inputs, and a set command hands their values over as a
// host does after a block.
std::vector<Port> ControlPorts(const std::string& ttl)
{
    std::vector<Port> ports;
    const std::regex port(R"re(a lv2:(?:Input|Output)Port, lv2:ControlPort ;\s*lv2:index (\d+) ;\s*lv2:name "[^"]*" ;\s*lv2:symbol "([^"]+)")re");
    for (auto it = std::sregex_iterator(ttl.begin(), ttl.end(), port); it != std::sregex_iterator(); ++it)
        ports.push_back({static_cast<std::uint32_t>(std::stoul((*it)[1])), (*it)[2]});
    return ports;
}

std::string UiBinary(const std::string& manifest)
{
    std::smatch match;
    if (!std::regex_search(manifest, match, std::regex(R"(ui:binary <([^>]+)>)"))) {
        std::fprintf(stderr, "lv2ui-host: the manifest names no UI binary\n");
        std::exit(2);
    }
    return match[1];
}

struct Host {
    std::vector<std::string> uris;
    std::vector<Port> ports;
    Display* display = nullptr;
    Window window = 0;
};

Host host;

LV2_URID Map(LV2_URID_Map_Handle, const char* uri)
{
    for (std::size_t i = 0; i < host.uris.size(); ++i)
        if (host.uris[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    host.uris.emplace_back(uri);
    return static_cast<LV2_URID>(host.uris.size());
}

const char* SymbolOf(std::uint32_t index)
{
    for (const Port& port : host.ports)
        if (port.index == index)
            return port.symbol.c_str();
    return nullptr;
}

void Write(LV2UI_Controller, std::uint32_t index, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    const char* symbol = SymbolOf(index);
    if (format == 0 && size == sizeof(float) && symbol)
        std::printf("write %s %.9g\n", symbol, static_cast<double>(*static_cast<const float*>(buffer)));
    else {
        // An atom message: its printable text, for a test to look for a key.
        std::string text;
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        for (std::uint32_t i = 0; i < size; ++i)
            text += bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '|';
        std::printf("message %u %u %s\n", index, size, text.c_str());
    }
    std::fflush(stdout);
}

void Touch(LV2UI_Feature_Handle, std::uint32_t index, bool grabbed)
{
    const char* symbol = SymbolOf(index);
    std::printf("touch %s %d\n", symbol ? symbol : "?", grabbed ? 1 : 0);
    std::fflush(stdout);
}

int Resize(LV2UI_Feature_Handle, int width, int height)
{
    XResizeWindow(host.display, host.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(host.display);
    return 0;
}

void PrintBox(const char* name, const layout::Box& box, float zoom)
{
    std::printf("layout %s %d %d %d %d\n", name, static_cast<int>(box.x * zoom), static_cast<int>(box.y * zoom),
                static_cast<int>(box.w * zoom), static_cast<int>(box.h * zoom));
}

void PrintLayout(float zoom)
{
    // The control ports in the plug-in's parameter order; the bypass has no control in the editor.
    for (std::size_t i = 0; i < host.ports.size() && i < corvalen::kNumHostParameters; ++i) {
        const int setting = corvalen::SettingOf(static_cast<std::uint32_t>(i));
        if (setting < 0)
            continue;
        PrintBox(("row:" + host.ports[i].symbol).c_str(), layout::Row(setting), zoom);
        PrintBox(("bar:" + host.ports[i].symbol).c_str(), layout::Bar(setting), zoom);
    }
    PrintBox("preset-previous", layout::kPresetPrevious, zoom);
    PrintBox("preset-name", layout::kPresetName, zoom);
    PrintBox("preset-next", layout::kPresetNext, zoom);
    PrintBox("keep-mix", layout::kKeepMix, zoom);
    PrintBox("room-t30", layout::RoomT30(), zoom);
    for (int m = 0; m < layout::kNumMeterBars; ++m)
        PrintBox(("meter:" + std::to_string(m)).c_str(), layout::MeterBar(m), zoom);
    PrintBox("preset-menu", layout::kPresetMenu, zoom);
    PrintBox("preset-groups", layout::MenuColumnBox(layout::MenuColumn::kGroups), zoom);
    PrintBox("preset-presets", layout::MenuColumnBox(layout::MenuColumn::kPresets), zoom);
    for (int row = 0; row < layout::kPresetMenuRows; ++row) {
        PrintBox(("preset-group-" + std::to_string(row)).c_str(), layout::MenuCell(layout::MenuColumn::kGroups, row), zoom);
        PrintBox(("preset-preset-" + std::to_string(row)).c_str(), layout::MenuCell(layout::MenuColumn::kPresets, row), zoom);
    }
    PrintBox("decay-headline", layout::kDecayHeadline, zoom);
    PrintBox("decay-plot", layout::kDecayPlot, zoom);
    PrintBox("decay-table", layout::kDecayTable, zoom);
}

// The pixels of a box of the window, as the X server holds them.
std::vector<char> Pixels(const layout::Box& box, float zoom)
{
    XSync(host.display, False);
    XImage* image = XGetImage(host.display, host.window, static_cast<int>(box.x * zoom), static_cast<int>(box.y * zoom),
                              static_cast<unsigned>(box.w * zoom), static_cast<unsigned>(box.h * zoom), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<char> pixels(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pixels;
}

// A change under way whose picture is awaited: the plot before it, and when.
struct Probe {
    std::string symbol;
    std::vector<char> before;
    std::chrono::steady_clock::time_point start;
};

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BUNDLE [--scale F] [--rate HZ]\n", argv[0]);
        return 2;
    }
    const std::string bundle = std::string(argv[1]) + "/";
    float scale = 0.0f;
    float rate = 44100.0f;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scale") == 0)
            scale = std::strtof(argv[i + 1], nullptr);
        else if (std::strcmp(argv[i], "--rate") == 0)
            rate = std::strtof(argv[i + 1], nullptr);
    }
    const std::string manifest = ReadFile(bundle + "manifest.ttl");
    const std::string dspTtl = ReadFile(bundle + "Corvalen_dsp.ttl");
    host.ports = ControlPorts(dspTtl);
    const std::string binary = bundle + UiBinary(manifest);

    host.display = XOpenDisplay(nullptr);
    if (!host.display) {
        std::fprintf(stderr, "lv2ui-host: no X display\n");
        return 77;
    }
    const float zoom = scale > 0.0f ? scale : 1.0f;
    host.window = XCreateSimpleWindow(host.display, DefaultRootWindow(host.display), 0, 0,
                                      static_cast<unsigned>(layout::kWidth * zoom), static_cast<unsigned>(layout::kHeight * zoom), 0, 0, 0);
    XStoreName(host.display, host.window, "corvalen-lv2ui-host");
    XMapRaised(host.display, host.window);
    XSync(host.display, False);

    std::unique_ptr<loader::Library> module;
    try {
        module = std::make_unique<loader::Library>(binary);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lv2ui-host: %s\n", e.what());
        return 2;
    }
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(module->symbol("lv2ui_descriptor"));
    const LV2UI_Descriptor* descriptor = entry ? entry(0) : nullptr;
    if (!descriptor) {
        std::fprintf(stderr, "lv2ui-host: %s has no UI descriptor\n", binary.c_str());
        return 2;
    }

    LV2_URID_Map map{nullptr, Map};
    const LV2_URID floatType = Map(nullptr, LV2_ATOM__Float);
    std::vector<LV2_Options_Option> options;
    options.push_back({LV2_OPTIONS_INSTANCE, 0, Map(nullptr, LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rate});
    if (scale > 0.0f)
        options.push_back({LV2_OPTIONS_INSTANCE, 0, Map(nullptr, LV2_UI__scaleFactor), sizeof(float), floatType, &scale});
    options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    LV2UI_Touch touch{nullptr, Touch};
    LV2UI_Resize resize{nullptr, Resize};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(host.window)};
    const LV2_Feature touchFeature{LV2_UI__touch, &touch};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &parentFeature, &touchFeature, &resizeFeature, nullptr};

    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui = descriptor->instantiate(descriptor, "urn:varnhold:corvalen", bundle.c_str(), Write, nullptr, &widget, features);
    if (!ui) {
        std::fprintf(stderr, "lv2ui-host: the editor did not start\n");
        return 1;
    }
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(
        descriptor->extension_data ? descriptor->extension_data(LV2_UI__idleInterface) : nullptr);

    PrintLayout(zoom);
    XWindowAttributes attributes;
    XGetWindowAttributes(host.display, host.window, &attributes);
    std::printf("ready %d %d\n", attributes.width, attributes.height);
    std::fflush(stdout);

    // Read straight from the descriptor poll() watches: a buffered stream
    // would keep the second of two lines that came in one write until more
    // input arrived.
    std::string pending;
    bool running = true;
    std::unique_ptr<Probe> probe;
    const auto setPort = [&](const std::string& symbol, float value) {
        for (const Port& port : host.ports)
            if (port.symbol == symbol)
                descriptor->port_event(ui, port.index, sizeof value, 0, &value);
    };
    const auto perform = [&](const std::string& line) {
        std::istringstream command(line);
        std::string verb;
        command >> verb;
        if (verb == "quit") {
            running = false;
        } else if (verb == "sync") {
            std::printf("synced\n");
            std::fflush(stdout);
        } else if (verb == "resize") {
            unsigned width = 0, height = 0;
            command >> width >> height;
            if (width > 0 && height > 0) {
                XResizeWindow(host.display, host.window, width, height);
                Window root, parent, *children = nullptr;
                unsigned count = 0;
                if (XQueryTree(host.display, host.window, &root, &parent, &children, &count)) {
                    for (unsigned c = 0; c < count; ++c)
                        XResizeWindow(host.display, children[c], width, height);
                    XFree(children);
                }
                XFlush(host.display);
            }
            std::printf("resize %u %u\n", width, height);
            std::fflush(stdout);
        } else if (verb == "state") {
            // DPF's key-value atom: the key and the value, each ended by a
            // zero byte, sent on the plug-in's event output.
            std::string key, value;
            command >> key >> value;
            std::vector<char> atom(sizeof(LV2_Atom));
            atom.insert(atom.end(), key.begin(), key.end());
            atom.push_back('\0');
            atom.insert(atom.end(), value.begin(), value.end());
            atom.push_back('\0');
            LV2_Atom head{static_cast<std::uint32_t>(atom.size() - sizeof(LV2_Atom)), Map(nullptr, "urn:distrho:KeyValueState")};
            std::memcpy(atom.data(), &head, sizeof head);
            descriptor->port_event(ui, 0, static_cast<std::uint32_t>(atom.size()), Map(nullptr, LV2_ATOM__eventTransfer), atom.data());
            std::printf("state %s\n", key.c_str());
            std::fflush(stdout);
        } else if (verb == "set") {
            std::string symbol;
            float value = 0.0f;
            command >> symbol >> value;
            setPort(symbol, value);
            std::printf("set %s\n", symbol.c_str());
            std::fflush(stdout);
        } else if (verb == "probe") {
            std::string symbol;
            float value = 0.0f;
            command >> symbol >> value;
            probe = std::make_unique<Probe>(
                Probe{symbol, Pixels(layout::kDecayPlot, zoom), std::chrono::steady_clock::now()});
            setPort(symbol, value);
        }
    };
    while (running) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 10) > 0) {
            char buffer[512];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                perform(pending); // a last line without its newline
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; running && (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                perform(pending.substr(0, end));
        }
        while (XPending(host.display)) {
            XEvent event;
            XNextEvent(host.display, &event);
        }
        const auto idleStart = std::chrono::steady_clock::now();
        if (idle && idle->idle(ui) != 0)
            running = false;
        if (probe) {
            const auto drawn = std::chrono::steady_clock::now();
            if (Pixels(layout::kDecayPlot, zoom) != probe->before) {
                std::printf("shown %s %.1f %.1f\n", probe->symbol.c_str(), Milliseconds(drawn - probe->start),
                            Milliseconds(drawn - idleStart));
                std::fflush(stdout);
                probe.reset();
            }
        }
    }
    descriptor->cleanup(ui);
    XDestroyWindow(host.display, host.window);
    XCloseDisplay(host.display);
    return 0;
}
