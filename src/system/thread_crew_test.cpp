#include "system/thread_crew.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace vemo {
namespace {

std::set<pid_t> threadsOfThisProcess() {
  std::set<pid_t> threads;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    threads.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
  return threads;
}

// A joined thread may still be listed for a moment after the join, and a
// listing read while a thread leaves the process may miss another one: the
// threads are those of the expected number listed twice running alike.
std::set<pid_t> threadsOnceSettled(std::size_t expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::set<pid_t> threads = threadsOfThisProcess();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::set<pid_t> again = threadsOfThisProcess();
    if ((again == threads && again.size() == expected) || std::chrono::steady_clock::now() >= until) return again;
    threads = std::move(again);
  }
}

struct Served {
  std::mutex mutex;
  std::vector<unsigned> numbers;
  std::set<pid_t> threads;
};

std::function<void(unsigned)> recordInto(Served& served) {
  return [&served](unsigned k) {
    std::lock_guard<std::mutex> lock(served.mutex);
    served.numbers.push_back(k);
    served.threads.insert(::gettid());
  };
}

std::vector<unsigned> upTo(unsigned count) {
  std::vector<unsigned> numbers(count);
  for (unsigned k = 0; k < count; ++k) numbers[k] = k;
  return numbers;
}

// Every task runs once on each number, on threads of its own, whether they
// were started ahead or not, more or fewer of them than the task takes; the
// threads it does not take end, and none is left after the join.
TEST(ThreadCrew, RunsTheTaskOncePerThreadWhateverWasStartedAhead) {
  struct Case {
    unsigned ahead, count;
  };
  const Case cases[] = {{0, 3}, {4, 4}, {6, 2}, {2, 5}, {3, 0}};
  const std::set<pid_t> before = threadsOfThisProcess();
  for (const Case& c : cases) {
    ThreadCrew crew;
    crew.startAhead(c.ahead);
    EXPECT_EQ(crew.startedAhead(), c.ahead);
    const std::set<pid_t> waiting = threadsOnceSettled(before.size() + c.ahead);
    EXPECT_EQ(waiting.size(), before.size() + c.ahead) << "the starter itself has ended";
    Served served;
    EXPECT_EQ(crew.run(c.count, recordInto(served)), c.count);
    crew.join();
    std::sort(served.numbers.begin(), served.numbers.end());
    EXPECT_EQ(served.numbers, upTo(c.count)) << c.ahead << " ahead, " << c.count << " asked";
    EXPECT_EQ(served.threads.size(), c.count) << "a thread for each";
    EXPECT_EQ(served.threads.count(::gettid()), 0u) << "never the caller";
    const unsigned fromAhead = static_cast<unsigned>(
        std::count_if(served.threads.begin(), served.threads.end(), [&](pid_t t) { return waiting.count(t) > 0; }));
    EXPECT_EQ(fromAhead, std::min(c.ahead, c.count)) << "the threads started ahead do the work";
    EXPECT_EQ(threadsOnceSettled(before.size()), before);
  }
}

// After a join the crew takes the next task, on threads started for it.
TEST(ThreadCrew, TakesTaskAfterTask) {
  ThreadCrew crew;
  crew.startAhead(2);
  for (unsigned count : {2u, 3u, 1u}) {
    Served served;
    ASSERT_EQ(crew.run(count, recordInto(served)), count);
    crew.join();
    std::sort(served.numbers.begin(), served.numbers.end());
    EXPECT_EQ(served.numbers, upTo(count));
  }
}

// A crew that is never given a task, its threads still being started or
// all waiting, ends them as it goes.
TEST(ThreadCrew, EndsWithoutATask) {
  const std::set<pid_t> before = threadsOfThisProcess();
  {
    ThreadCrew crew;
    crew.startAhead(5);
  }
  {
    ThreadCrew crew;
    crew.startAhead(5);
    EXPECT_EQ(crew.startedAhead(), 5u);
  }
  EXPECT_EQ(threadsOnceSettled(before.size()), before);
}

// The task's threads run it together, not one after the other.
TEST(ThreadCrew, ThreadsRunTheTaskTogether) {
  ThreadCrew crew;
  crew.startAhead(4);
  std::atomic<unsigned> arrived{0};
  crew.run(4, [&arrived](unsigned) {
    ++arrived;
    while (arrived.load() < 4) std::this_thread::yield();
  });
  crew.join();
  EXPECT_EQ(arrived.load(), 4u);
}

}  // namespace
}  // namespace vemo
