/*
 * Loads a plug-in library and looks up its entry point, behind one set of helpers for Windows and
 * one for systems with dlopen. A constructed Module has both a handle and an entry; otherwise the
 * constructor throws.
 */
#include "Module.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vst2 {

namespace {

#ifdef _WIN32
void* openLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module)
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* openLibrary(const std::string& path, std::string& error)
{
    // RTLD_LOCAL: two modules exporting the same names must not see each other's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = dlerror();
    return handle;
}

void* findSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void closeLibrary(void* handle)
{
    dlclose(handle);
}
#endif

} // namespace

Module::Module(const std::string& path)
{
    std::string error;
    handle_ = openLibrary(path, error);
    if (!handle_)
        throw std::runtime_error("cannot load " + path + ": " + error);
    // VSTPluginMain is tried first, so a library exporting both names is entered through it.
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (void* symbol = findSymbol(handle_, name)) {
            entry_ = reinterpret_cast<EntryProc>(symbol);
            entryName_ = name;
            return;
        }
    }
    // The destructor doesn't run for an object whose constructor throws, so the handle must be
    // released here.
    closeLibrary(handle_);
    throw std::runtime_error(path + " exports neither VSTPluginMain nor main");
}

Module::~Module()
{
    // This can unmap the code behind entry_, so effects created through it must be closed first.
    closeLibrary(handle_);
}

} // namespace vst2
