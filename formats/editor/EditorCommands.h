#pragma once

// What a musician's gestures ask of the editor: the host's own parameter
// changes, each inside an edit gesture so that hosts record automation, a
// preset chosen, the mix kept or not, and a redraw. The editor carries them out against its
// host; the pointer's input only asks.

namespace corvalen::editor {

class EditorCommands {
public:
    // The value a control shows now, in its unit.
    virtual float Shown(int index) const = 0;
    virtual void BeginEdit(int index) = 0;
    virtual void Edit(int index, float shown) = 0;
    virtual void EndEdit(int index) = 0;
    // Any index, wrapped into the list.
    virtual void ChoosePreset(int preset) = 0;
    // Whether choosing a preset keeps Dry and Wet as they are, turned over.
    virtual void ToggleKeepMix() = 0;
    virtual void Redraw() = 0;

protected:
    ~EditorCommands() = default;
};

} // namespace corvalen::editor
