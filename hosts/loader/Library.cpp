/*
 * Wraps the platform's loader so that a module opens on construction, gives out its exports by
 * name and closes on destruction. The Windows and the dlopen branch define the same members.
 */
#include "hosts/loader/Library.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace loader {

#ifdef _WIN32
Library::Library(const std::string& path)
{
    handle_ = reinterpret_cast<void*>(path.empty() ? GetModuleHandleA(nullptr) : LoadLibraryA(path.c_str()));
    own_ = !path.empty();
    if (!handle_)
        throw std::runtime_error("cannot load " + path + ": LoadLibrary failed with error " + std::to_string(GetLastError()));
}

// GetModuleHandle adds no reference to the program, so only a handle from LoadLibrary is freed.
Library::~Library()
{
    if (own_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

void* Library::symbol(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}
#else
Library::Library(const std::string& path)
{
    // RTLD_LOCAL: two modules exporting the same names must not see each other's.
    handle_ = dlopen(path.empty() ? nullptr : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error("cannot load " + path + ": " + dlerror());
}

Library::~Library()
{
    // dlopen counts a reference for the program itself too, so each handle is closed.
    dlclose(handle_);
}

void* Library::symbol(const char* name) const
{
    return dlsym(handle_, name);
}
#endif

} // namespace loader
