#pragma once

// A VST 2 module file opened the way hosts open it: dlopen on Linux,
// LoadLibrary on Windows, then the entry looked up as "VSTPluginMain" and,
// failing that, as "main". The file stays loaded as long as the Module lives.

#include "vst2/AEffect.h"
#include "hosts/loader/Library.h"

#include <string>

namespace vst2 {

using EntryProc = AEffect*(VSTCALLBACK*)(HostCallback callback);

class Module {
public:
    // Throws std::runtime_error when the file cannot be loaded or has no entry.
    explicit Module(const std::string& path);

    EntryProc entry() const { return entry_; }
    // The name the entry was found under: "VSTPluginMain" or "main".
    const std::string& entryName() const { return entryName_; }

private:
    loader::Library library_;
    EntryProc entry_ = nullptr;
    std::string entryName_;
};

} // namespace vst2
