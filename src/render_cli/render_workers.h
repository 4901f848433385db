#pragma once

#include "render_cli/render_jobs.h"
#include "render_cli/render_options.h"

#include <vector>

// The jobs of a run shared out among worker processes, each with a PC of
// its own (the programs' modules keep their state at namespace level and a
// PC changes the process's folder, so threads could not share one). Each
// worker takes the next job as it finishes one; a picture's image depends
// on the picture alone, so the images are the same whatever the number of
// workers. Failures are reported as one line each on standard error, as
// they come; on a terminal a progress line counts the files done.

struct RunCounts {
    int written = 0;
    int kept    = 0;  // -n: the image was there already
    int failed  = 0;
};

// `workers` 1 renders in this process; more fork that many (at most one a job).
RunCounts RunRenderJobs(const std::vector<RenderJob>& jobs, const RenderOptions& options,
                        int workers, bool progress);

// One line on standard error in a single write, the progress line (if any)
// cleared first.
void ReportLine(const std::string& line);
