#pragma once

// Ctrl-C during a render stops it between blocks, so the temporary output
// file is removed instead of left behind.

namespace corvalen::cli {

void CatchInterrupts();
// Throws the interrupted error when Ctrl-C was pressed.
void StopIfInterrupted();

} // namespace corvalen::cli
