#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessera::test {

// A helper program the tests start (an X server, a message bus) that says on a descriptor of
// its own when it is ready.
struct ReportingChild {
    pid_t pid = -1;
    std::string line; // the first line it wrote, without its newline
};

// Runs `command` (the program, looked up in PATH, then its arguments), in which "{fd}" within an
// argument stands for the number of the descriptor to report on. Its standard streams are on
// /dev/null and it is ended when the calling process ends. Nothing, with `error` set, when it
// cannot start or reports no whole line within `timeoutMs`; it is stopped then.
std::optional<ReportingChild> startReporting(const std::vector<std::string>& command, int timeoutMs, std::string* error);

// SIGTERM, and waits for it to end.
void stopChild(pid_t pid);

}
