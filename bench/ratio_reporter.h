// A console reporter that keeps each benchmark's time per iteration, so a
// benchmark program can print its ratio to the peer it measured in the same
// run once every benchmark has run.  With --benchmark_repetitions the time
// kept is the repetitions' median (on a busy machine a single run says
// little).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  enum class Time { real, cpu };
  explicit RatioReporter(Time kind = Time::real) : kind_(kind) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const double t = kind_ == Time::cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") seconds_[r.run_name.str()] = t;
      } else {
        seconds_[r.benchmark_name()] = t;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The named benchmark's time per iteration, or 0 when it did not run.
  double time(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }

 private:
  Time kind_;
  std::map<std::string, double> seconds_;
};

}  // namespace bench
