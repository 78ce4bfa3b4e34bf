#pragma once

// A plug-in module file of any format, opened the way hosts open one:
// dlopen on Linux, LoadLibrary on Windows. The file stays loaded as long
// as the Library lives.

#include <string>

namespace loader {

class Library {
public:
    // Throws std::runtime_error when the file cannot be loaded. An empty
    // path is the running program itself, for a host with the module
    // linked in (the fuzz targets), which exports the module's entry.
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Null when the module does not export the name.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    bool own_ = true; // Windows: the program's own handle is not freed
};

} // namespace loader
