// editor-probe MODULE AUDIO [--editor | --floating] [--open-late] [--reopen] [--rate HZ] [--hold SECONDS]
//
// Runs one fixed session on a CLAP module (MODULE ending in .clap) or a VST3
// module, with its editor open in a window of ours or without it, and
// writes the audio to AUDIO: the audio must be the same bytes either way. With --hold the window stays up that long
// after the session, the editor's timers and the window's events served as
// a host's main loop serves them, for a screenshot or a test's clicks,
// and then the parameters' values are printed; a line "quit" on standard
// input ends the hold sooner (not on Windows), once a test has what it
// waited for. --floating opens the
// editor in a window of its own instead, as CLAP hosts may. --open-late
// opens it only after the session, as a user opens an editor on an
// instance that has played a while; --reopen closes the editor after the
// hold and opens a new one, held as long again (a second "quit" ends it);
// --rate sets the session's rate (48000 Hz without it). After each hold the
// mix lock the plug-in saves is printed ("keep_mix 0" or "1", from the
// state's text). Never shipped.

#include "hosts/clap/ClapHost.h"
#include "hosts/clap-vst3-probe/ProbeSignals.h"
#include "hosts/vst3/Vst3Host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#ifndef _WIN32
#include <thread>
#endif

namespace {

constexpr int kWidth = 780;
constexpr int kHeight = 640;

// A top-level window to hold the editor, and the events it gets.
class HostWindow {
public:
    HostWindow()
    {
#ifdef _WIN32
        WNDCLASSA type{};
        type.lpfnWndProc = DefWindowProcA;
        type.hInstance = GetModuleHandleA(nullptr);
        type.lpszClassName = "CorvalenEditorProbe";
        RegisterClassA(&type);
        RECT frame{0, 0, kWidth, kHeight};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        window_ = CreateWindowA("CorvalenEditorProbe", "corvalen-editor-probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, type.hInstance, nullptr);
        if (!window_)
            throw std::runtime_error("no window");
#else
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            throw std::runtime_error("no X display");
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, 0, 0, 0);
        XStoreName(display_, window_, "corvalen-editor-probe");
        XMapRaised(display_, window_);
        XSync(display_, False);
#endif
    }

    ~HostWindow()
    {
#ifdef _WIN32
        DestroyWindow(window_);
#else
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
#endif
    }

    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(window_)); }

    void Pump()
    {
#ifdef _WIN32
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
#else
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
#endif
    }

private:
#ifdef _WIN32
    HWND window_ = nullptr;
#else
    Display* display_ = nullptr;
    Window window_ = 0;
#endif
};

// What the session needs of a module, whichever host drives it.
struct Driver {
    std::function<bool(std::uintptr_t)> openEditor;
    std::function<void()> idleEditor;
    std::function<void()> closeEditor;
    std::function<void(double)> activate;
    std::function<void(const char*, double)> set; // by the parameter's name, a plain value
    std::function<void(const float*, const float*, float*, float*, std::uint32_t)> process;
    std::function<std::vector<std::uint8_t>()> saveState;
    std::function<void()> printValues; // "value NAME VALUE", a line each
};

template <class Plugin>
Driver Drive(Plugin& fx, std::function<void(const char*, double)> set)
{
    Driver d;
    d.openEditor = [&fx](std::uintptr_t parent) { return fx.openEditor(parent); };
    d.idleEditor = [&fx] { fx.idleEditor(); };
    d.closeEditor = [&fx] { fx.closeEditor(); };
    d.set = std::move(set);
    d.saveState = [&fx] { return fx.saveState(); };
    return d;
}

// Whether standard input has given `count` lines "quit", read without waiting.
bool QuitAsked(int count)
{
#ifdef _WIN32
    return false;
#else
    static std::string given = "\n";
    static bool open = true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (open && poll(&input, 1, 0) > 0) {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            open = false;
        else
            given.append(buffer, static_cast<std::size_t>(got));
    }
    int quits = 0;
    for (std::size_t at = given.find("\nquit\n"); at != std::string::npos; at = given.find("\nquit\n", at + 5))
        ++quits;
    return quits >= count;
#endif
}

// The mix lock as the plug-in saved it: the value after its key in DPF's
// state text.
void PrintKeepMix(const std::vector<std::uint8_t>& state)
{
    const std::string text(state.begin(), state.end());
    const std::string key("\0keep_mix\0", 10);
    const std::size_t at = text.find(key);
    std::printf("keep_mix %s\n", at == std::string::npos ? "absent" : text.c_str() + at + key.size());
    std::fflush(stdout);
}

void Serve(HostWindow* window, Driver& fx)
{
    if (!window)
        return;
    window->Pump();
    fx.idleEditor();
}

int Run(Driver& fx, bool editor, bool floating, bool late, bool reopen, double rate, double hold, std::FILE* audio)
{
    std::unique_ptr<HostWindow> window;
    const auto open = [&] {
        // An editor opened again goes into the same window: closing the
        // display could leave an X server with no client, which resets.
        if (!window)
            window = std::make_unique<HostWindow>();
        if (!fx.openEditor(floating ? 0 : window->Handle())) {
            std::fprintf(stderr, "the editor did not open\n");
            return false;
        }
        std::printf("editor open\n");
        std::fflush(stdout);
        return true;
    };
    if (editor && !late && !open())
        return 1;
    // The session: values moving between uneven blocks while the editor
    // follows them and measures, then the state saved.
    probe::Signal signal;
    fx.activate(rate);
    const auto render = [&](const std::vector<std::uint32_t>& blocks) {
        signal.Render(audio, blocks, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
            fx.process(a, b, c, d, n);
            Serve(window.get(), fx);
        });
    };
    signal.Impulse(8192);
    render({512});
    const char* names[] = {"Size", "Time", "Damp", "Input BW"};
    const double rounds[][4] = {{120.0, 2.5, 10.0, 90.0}, {20.0, 0.8, 60.0, 40.0}, {75.0, 3.699, 30.0, 70.0}};
    for (const auto& values : rounds) {
        for (int k = 0; k < 4; ++k)
            fx.set(names[k], values[k]);
        signal.Noise(24000);
        render({1, 37, 256, 700, 64});
    }
    std::printf("state: %zu bytes\n", fx.saveState().size());
    std::fflush(stdout);
    if (editor && late && !open())
        return 1;
    // The hold: the host keeps running silence through the plug-in, as a
    // host does while a user works in the editor; none of it is written.
    std::vector<float> silence(256, 0.0f), left(256), right(256);
    const auto holdFor = [&](int quits) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(hold);
        while (std::chrono::steady_clock::now() < until) {
            fx.process(silence.data(), silence.data(), left.data(), right.data(), 256);
            // After a block, so that what the editor did at the last idle has
            // reached the plug-in before the values are printed.
            if (QuitAsked(quits))
                break;
            Serve(window.get(), fx);
#ifdef _WIN32
            Sleep(15);
#else
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
#endif
        }
        PrintKeepMix(fx.saveState());
    };
    holdFor(1);
    if (editor && reopen) {
        fx.closeEditor();
        if (!open())
            return 1;
        holdFor(2);
    }
    fx.printValues();
    fx.closeEditor();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODULE AUDIO [--editor | --floating] [--open-late] [--reopen] [--rate HZ] [--hold SECONDS]\n", argv[0]);
        return 2;
    }
    bool editor = false;
    bool floating = false;
    bool late = false;
    bool reopen = false;
    double rate = 48000.0;
    double hold = 0.0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--editor") == 0)
            editor = true;
        else if (std::strcmp(argv[i], "--floating") == 0)
            editor = floating = true;
        else if (std::strcmp(argv[i], "--open-late") == 0)
            late = true;
        else if (std::strcmp(argv[i], "--reopen") == 0)
            reopen = true;
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc)
            hold = std::atof(argv[++i]);
    }
    std::FILE* audio = std::fopen(argv[2], "wb");
    if (!audio) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    int status = 0;
    try {
        const std::string path = argv[1];
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0) {
            claphost::Plugin fx(path);
            Driver d = Drive(fx, [&fx](const char* name, double value) {
                for (std::uint32_t i = 0; i < fx.parameterCount(); ++i)
                    if (std::strcmp(fx.parameterInfo(i).name, name) == 0)
                        fx.setParameter(fx.parameterInfo(i).id, value);
            });
            d.activate = [&fx](double rate) { fx.activate(rate, 1, 8192); };
            d.printValues = [&fx] {
                for (std::uint32_t i = 0; i < fx.parameterCount(); ++i) {
                    const clap_param_info_t info = fx.parameterInfo(i);
                    std::printf("value %s %.9g\n", info.name, fx.parameter(info.id));
                }
            };
            d.process = [&fx](const float* a, const float* b, float* c, float* e, std::uint32_t n) { fx.process(a, b, c, e, n); };
            status = Run(d, editor, floating, late, reopen, rate, hold, audio);
        } else {
            vst3host::Plugin fx(path, true);
            Driver d = Drive(fx, [&fx](const char* name, double value) { fx.setParameter(fx.parameterId(name), value); });
            d.activate = [&fx](double rate) { fx.activate(rate, 8192); };
            d.printValues = [&fx] {
                for (const vst3host::ParameterInfo& info : fx.parameters())
                    std::printf("value %s %.9g\n", info.title.c_str(), fx.parameter(info.id));
            };
            d.process = [&fx](const float* a, const float* b, float* c, float* e, std::uint32_t n) {
                fx.process(a, b, c, e, static_cast<std::int32_t>(n));
            };
            status = Run(d, editor, floating, late, reopen, rate, hold, audio);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fclose(audio);
    return status;
}
