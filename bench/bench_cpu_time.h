// CPU time, for benchmarks that compare our code with a reference tool on a machine that
// may be busy: time spent waiting for a core, which differs between a running thread and a
// freshly started process, is left out of both sides.
#pragma once

#include <sys/resource.h>
#include <time.h>

// CPU seconds the calling thread has used so far.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds the finished child processes have used so far.
inline double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
