/* Independent pieces of file work (the files of an extraction, a folder
 * copy or a folder deletion) done by a few threads at once. Creating,
 * copying and deleting many small files is mostly waiting on the system;
 * several outstanding requests overlap those waits. */
#ifndef SETUP_OSUTIL_PARALLEL_JOBS_H
#define SETUP_OSUTIL_PARALLEL_JOBS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>

/* Runs job(i) for every i below count, on the calling thread and up to
 * ParallelJobThreads() - 1 helper threads, which take the indexes in
 * increasing order and switch WOW64 file-system redirection off when the
 * calling thread has it off (OsFsRedirectionIsOff). A job answers 0 or an
 * error; once one has failed no further job is started. The result is 0, or
 * the error of the failed job with the lowest index: every job below it has
 * run, so that is the error a loop over the jobs in order would have met.
 * Returns after every started job has ended. When no helper thread can be
 * started the calling thread does all the work. */
uint32_t RunParallelJobs(size_t count, const std::function<uint32_t(size_t)>& job);

/* How many threads RunParallelJobs uses at most (1 means the calling thread
 * alone); the default is PARALLEL_JOB_THREADS_DEFAULT. */
unsigned ParallelJobThreads(void);
/* Test seam: 0 restores the default. */
void SetParallelJobThreads(unsigned threads);

#define PARALLEL_JOB_THREADS_DEFAULT 8u

/* One lock for the rare steps that must not overlap across jobs: those
 * that read and rewrite the system's list of file operations pending for
 * the next restart, or look for a free aside name. Held by SerializedStep
 * for the life of the object; recursive. */
class SerializedStep {
public:
    SerializedStep();
    ~SerializedStep();
    SerializedStep(const SerializedStep&) = delete;
    SerializedStep& operator=(const SerializedStep&) = delete;
};

#endif
