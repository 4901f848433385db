#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// What the comparison benchmarks share: timing a program run to its end.
namespace bench {

// The median, the mean of the middle two for an even count; 0 for none.
double Median(std::vector<double> v);

// Starts a program, its standard output thrown away: its process id, or -1.
pid_t Spawn(const std::vector<std::string>& argv);

// Runs a program to its end, its standard output thrown away: its wall time
// in ms, or a negative value when it failed. The largest resident set of it
// and its children goes to maxRssKb.
double RunProcess(const std::vector<std::string>& argv, long& maxRssKb);

}  // namespace bench
