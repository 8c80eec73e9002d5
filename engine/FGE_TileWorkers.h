#pragma once
// A process-wide pool of worker threads for tile jobs that do not depend on
// each other (compositing the display tiles of a cold view). The calling
// thread works along and returns when every job has run.

#include <cstdint>
#include <functional>

// Runs job(0) .. job(count - 1), each exactly once, spread over the workers
// and the calling thread. A call made from inside a job, or while another
// thread's run is in progress, runs its jobs on the calling thread alone.
// The first exception a job throws is raised here once all jobs have ended.
void RunTileJobs(int32_t count, const std::function<void(int32_t)>& job);

// The threads a run uses, the caller included: 0 (the default) for every
// processor of the machine, 1 to run everything on the caller. Takes effect
// at the next run.
void SetTileWorkerCount(int32_t count);
int32_t TileWorkerCount();
// True while the calling thread runs a job of RunTileJobs.
bool InTileJob();
