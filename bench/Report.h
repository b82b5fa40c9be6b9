#pragma once

#include <functional>
#include <string>

/// Every benchmark is a program that defines `RunBenchmark` and prints rows of the table that scripts/bench
/// puts together. `main` calls it inside the sandbox, in a fresh current folder. To fail, throw.
void RunBenchmark();

namespace bench {

struct Row {
    std::string name;
    std::string figure;  ///< with its unit: "812 MB/s"
    std::string peer;    ///< what it is measured against: "curl: 905 MB/s"
    double ratio = 0;    ///< figure to peer; 0 when there is none
    std::string target;  ///< ">= 0.7"
    bool met = true;
};

void Report(const Row& row);

/// The shortest of `runs` timings of `work`, in seconds.
double BestSeconds(int runs, const std::function<void()>& work);

/// Throws unless the measured work did what it should.
void Require(bool condition, const std::string& what);

}  // namespace bench
