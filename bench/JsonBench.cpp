// Reading and writing JSON must cost time linear in the text.

#include <malloc.h>

#include <climits>

#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"

using namespace zantobase;

namespace {

/// Records inside a few levels, so that a copy on the way up would show.
std::string MakeText(size_t size) {
    std::string text = R"({"a":{"b":{"results":[{})";
    for (int id = 0; text.size() < size; ++id) {
        text += StringUtils::Format(
            R"(,{"genres":[1,2,3],"id":%d,"rating":7.5,"title":"The Salt Road, take %d"})", id, id);
    }
    return text + "]}}}";
}

void Measure(const char* name, const std::function<double(const std::string&)>& secondsFor) {
    constexpr double kMostGrowth = 3;
    double base = 0;
    for (const auto& [label, size] :
         {std::pair{"10 KB", 10'000}, {"1 MB", 1'000'000}, {"10 MB", 10'000'000}}) {
        const std::string text = MakeText(size);
        const double perByte = secondsFor(text) * 1e9 / static_cast<double>(text.size());
        bench::Row row{.name = StringUtils::Format("JSON %s, %s", name, label),
                       .figure = StringUtils::Format("%.1f ns/byte", perByte)};
        if (base == 0) {
            base = perByte;
        } else {
            row = {row.name,       row.figure,      "the same at 10 KB",
                   perByte / base, "linear (<= 3)", perByte / base <= kMostGrowth};
        }
        bench::Report(row);
    }
}

}  // namespace

void RunBenchmark() {
    // Left alone, the allocator gives a large tree's pages back after every run and a small tree's never, so
    // only the large runs would pay for page faults.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_MAX, 0);

    constexpr int kRuns = 10;
    Measure("parse", [](const std::string& text) {
        return bench::BestSeconds(kRuns,
                                  [&] { bench::Require(CJsonReader::Parse(text).IsObject(), "parse"); });
    });
    Measure("write", [](const std::string& text) {
        const CJsonValue value = CJsonReader::Parse(text);
        return bench::BestSeconds(kRuns,
                                  [&] { bench::Require(CJsonWriter::Write(value, true) == text, "write"); });
    });
}
