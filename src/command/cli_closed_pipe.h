#pragma once

namespace orvantis {

// Makes a write to a closed pipe (`orvantis compare ... | head -1`) fail
// with EPIPE instead of ending the process, so the command says so once,
// finishes what it writes to files and ends with its own status. A handler
// that does nothing, not SIG_IGN: an ignored signal would stay ignored in
// the programs the command starts.
void TreatClosedPipeAsWriteError();

}  // namespace orvantis
