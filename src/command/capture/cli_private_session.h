#pragma once

#include <string>

namespace orvantis {

// The session the command's engine runs in, shared with nothing else: a
// runtime folder of its own (where the engine's sandbox keeps a folder per
// process and never removes it), removed with this; no message bus (the
// command needs none, and one started on demand for its private display
// would outlive the run, while an inherited one may name folders that are
// gone and stop the sandbox); no accessibility bus; settings in memory.
// Set before the engine or the toolkit start: GLib keeps the first answer.
// The pages' time zone too: the engine's processes take it from the
// environment they start with.
class PrivateSession {
 public:
  // `time_zone` is a name of the zone database for the pages' clocks, or
  // empty for the user's. Throws Error when the runtime folder cannot be
  // made.
  explicit PrivateSession(const std::string& time_zone = "");
  ~PrivateSession();
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

  const std::string& runtime_folder() const { return runtime_folder_; }

 private:
  std::string runtime_folder_;
};

}  // namespace orvantis
