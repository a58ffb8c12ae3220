// The console report of a benchmark program, remembered so that main() can print ratios against the
// baselines after the table: each benchmark's time per iteration (the median with repetitions) and its
// counters, by name ("BM_Step", or "BM_Step/1000" for an argument).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RunTimes : public benchmark::ConsoleReporter {
public:
    struct Result {
        double realTime = 0, cpuTime = 0;  // in the benchmark's own unit
        benchmark::UserCounters counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const std::string name = r.run_name.args.empty()
                                         ? r.run_name.function_name
                                         : r.run_name.function_name + "/" + r.run_name.args;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median)
                medians_[name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(), r.counters};
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                singles_[name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(), r.counters};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of the repetitions, or the single run; zeros for a benchmark that did not run.
    Result Of(const std::string& name) const {
        if (auto it = medians_.find(name); it != medians_.end()) return it->second;
        auto it = singles_.find(name);
        return it == singles_.end() ? Result{} : it->second;
    }
    double Time(const std::string& name) const { return Of(name).realTime; }
    double Counter(const std::string& name, const std::string& counter) const {
        const auto counters = Of(name).counters;
        auto it = counters.find(counter);
        return it == counters.end() ? 0 : double(it->second);
    }

private:
    std::map<std::string, Result> medians_, singles_;
};

}  // namespace bench
