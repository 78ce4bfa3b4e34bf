/*
 * Opens a module file and keeps the first entry point found, trying VSTPluginMain before main; if
 * it exports neither, the constructor throws.
 */
#include "hosts/vst2/Module.h"

#include <stdexcept>

namespace vst2 {

Module::Module(const std::string& path)
    : library_(path)
{
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (void* symbol = library_.symbol(name)) {
            entry_ = reinterpret_cast<EntryProc>(symbol);
            entryName_ = name;
            return;
        }
    }
    throw std::runtime_error(path + " exports neither VSTPluginMain nor main");
}

} // namespace vst2
