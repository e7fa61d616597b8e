// Child processes under a time limit: a program run directly from an
// argument vector (never through a shell, no search of PATH), and the wait
// for any child that ends it when its time is up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"

namespace somarel::platform {

// Waits at most `limit` for child `pid` to end and reaps it. Gives its exit
// code; an error text when it was ended by a signal, when the wait failed, or
// when time ran out (the child is then killed and reaped; a child that will
// not die is reaped by a background thread).
Result<int> wait_child(pid_t pid, std::chrono::milliseconds limit);

// Descriptors a child gets as its standard input and output; -1 stands for
// the null device.
struct ChildStreams {
  int input = -1;
  int output = -1;
};

// Runs the program at the absolute path argv[0] with `argv`, this process's
// environment, its standard input and output as `streams` says, its error
// output on the null device and no other inherited descriptors; waits as
// wait_child does. Gives its exit code, or an error text when it could not
// start or did not end normally.
Result<int> run_program(const std::vector<std::string>& argv,
                        std::chrono::milliseconds limit, ChildStreams streams = {});

}  // namespace somarel::platform
