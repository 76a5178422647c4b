#include "host/ServiceStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ServiceStatus, ALatencyFallsInABucketWithinAQuarterOfItsBound) {
    std::size_t previous = 0;
    for (long long us :
         {1LL, 2LL, 3LL, 4LL, 5LL, 7LL, 8LL, 100LL, 127LL, 128LL, 1000LL, 65537LL, 1000000LL, 60000000LL}) {
        const std::size_t bucket = LatencyBucket(std::chrono::microseconds(us));
        const auto bound = LatencyBucketBound(bucket);
        EXPECT_GE(bound, static_cast<std::uint64_t>(us)) << us;
        EXPECT_LE(bound, static_cast<std::uint64_t>(us) + static_cast<std::uint64_t>(us) / 4 + 1) << us;
        EXPECT_GE(bucket, previous) << us;
        previous = bucket;
    }
    EXPECT_EQ(LatencyBucket(std::chrono::microseconds(0)), LatencyBucket(std::chrono::microseconds(1)));
    EXPECT_EQ(LatencyBucket(std::chrono::hours(1000)), kLatencyBuckets - 1);
}

std::string Figure(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const std::size_t start = at + name.size() + 3;
    return text.substr(start, text.find('\n', start) - start);
}

// Two workers count; one ends and is folded in: the totals keep its figures,
// the workers and connections are the live ones'.
TEST(ServiceStatus, AddsTheWorkersUpAndKeepsTheFiguresOfThoseThatEnded) {
    ServiceStatus table = ServiceStatus::Create("Hello.cgi", 4);
    WorkerFigures& first = table.Claim(1001);
    WorkerFigures& second = table.Claim(1002);
    ASSERT_NE(&first, &second);
    for (int i = 0; i < 90; ++i) {
        Bump(first.Requests);
        Bump(first.ByStatus[0]);
        Bump(first.Latency[LatencyBucket(std::chrono::microseconds(100))]);
    }
    for (int i = 0; i < 10; ++i) {
        Bump(second.Requests);
        Bump(second.ByStatus[5]);  // 500
        Bump(second.Faults);
        Bump(second.Latency[LatencyBucket(std::chrono::microseconds(5000))]);
    }
    Bump(second.Refused[static_cast<std::size_t>(Refusal::IdleTimeout)], 3);
    Bump(first.Connections, 2);
    Bump(second.Connections);
    second.Stopping.store(1);

    std::string text = table.Render(ServiceStatus::Format::Text);
    EXPECT_EQ(Figure(text, "requests"), "100") << text;
    EXPECT_EQ(Figure(text, "answers_200"), "90");
    EXPECT_EQ(Figure(text, "answers_500"), "10");
    EXPECT_EQ(Figure(text, "faults"), "10");
    EXPECT_EQ(Figure(text, "refused_idle_timeout"), "3");
    EXPECT_EQ(Figure(text, "workers"), "1");
    EXPECT_EQ(Figure(text, "stopping_workers"), "1");
    EXPECT_EQ(Figure(text, "connections"), "3");
    EXPECT_EQ(Figure(text, "latency_p50_us"),
              std::to_string(LatencyBucketBound(LatencyBucket(std::chrono::microseconds(100)))));
    EXPECT_EQ(Figure(text, "latency_p99_us"),
              std::to_string(LatencyBucketBound(LatencyBucket(std::chrono::microseconds(5000)))));
    EXPECT_NE(text.find("\nworker 1001: state serving, requests 90, connections 2, uptime "), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nworker 1002: state stopping, requests 10, connections 1, uptime "), std::string::npos);

    table.Retire(1002);
    text = table.Render(ServiceStatus::Format::Text);
    EXPECT_EQ(Figure(text, "requests"), "100") << text;
    EXPECT_EQ(Figure(text, "faults"), "10");
    EXPECT_EQ(Figure(text, "workers"), "1");
    EXPECT_EQ(Figure(text, "stopping_workers"), "0");
    EXPECT_EQ(Figure(text, "connections"), "2");
    EXPECT_EQ(text.find("worker 1002"), std::string::npos);
    // Its row is free again, and starts from nothing.
    WorkerFigures& third = table.Claim(1003);
    EXPECT_EQ(third.Requests.load(), 0u);

    const std::string json = table.Render(ServiceStatus::Format::Json);
    EXPECT_EQ(json.rfind("{\"service\": \"Hello.cgi\", \"supervisor\": ", 0), 0u) << json;
    EXPECT_NE(json.find("\"requests\": 100, "), std::string::npos) << json;
    EXPECT_NE(json.find("\"worker_list\": [{\"pid\": 1001, \"state\": \"serving\", \"requests\": 90, "),
              std::string::npos)
        << json;
}

// A full table still lets a worker count, for itself alone.
TEST(ServiceStatus, AWorkerThatFindsNoRowCountsApart) {
    ServiceStatus table = ServiceStatus::Create("Hello.cgi", 1);
    WorkerFigures& kept = table.Claim(1);
    WorkerFigures& apart = table.Claim(2);
    EXPECT_NE(&kept, &apart);
    Bump(apart.Requests);
    EXPECT_EQ(Figure(table.Render(ServiceStatus::Format::Text), "requests"), "0");
}

}  // namespace
