#include "system/helper_thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace vemo {
namespace {

struct Seen {
  int startCore = -1;
  cpu_set_t cores;
  bool everySignalBlocked = false;
};

Seen runOnce(HelperThread::Start where, int& creatorCore) {
  Seen seen;
  creatorCore = sched_getcpu();
  HelperThread thread(
      [&seen] {
        seen.startCore = sched_getcpu();
        sched_getaffinity(0, sizeof seen.cores, &seen.cores);
        sigset_t blocked;
        pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
        seen.everySignalBlocked = sigismember(&blocked, SIGINT) == 1 && sigismember(&blocked, SIGTERM) == 1 &&
                                  sigismember(&blocked, SIGPIPE) == 1;
      },
      where);
  EXPECT_TRUE(thread.joinable());
  thread.join();
  EXPECT_FALSE(thread.joinable());
  return seen;
}

// A helper takes no signals, and may run on every core its creator may,
// wherever it started.
TEST(HelperThread, TakesNoSignalsAndKeepsTheCreatorsCores) {
  cpu_set_t creators;
  ASSERT_EQ(sched_getaffinity(0, sizeof creators, &creators), 0);
  for (HelperThread::Start where : {HelperThread::Start::kHere, HelperThread::Start::kElsewhere}) {
    int creatorCore = -1;
    const Seen seen = runOnce(where, creatorCore);
    EXPECT_TRUE(seen.everySignalBlocked);
    EXPECT_TRUE(CPU_EQUAL(&seen.cores, &creators));
  }
  sigset_t mine;
  pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0) << "the creator's own signals stay as they were";
}

// Started elsewhere, a helper begins on another core than its creator,
// which goes on working meanwhile (left to itself, the system would often
// start the helper on the creator's core, behind it).
TEST(HelperThread, StartedElsewhereBeginsOnAnotherCore) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core";
  int counted = 0, sameCore = 0;
  for (int round = 0; round < 40; ++round) {
    std::atomic<int> startCore{-1};
    const int creatorCore = sched_getcpu();
    HelperThread thread([&startCore] { startCore = sched_getcpu(); }, HelperThread::Start::kElsewhere);
    while (startCore.load() < 0) {
      // busy, as a decoder is
    }
    const bool creatorStayed = sched_getcpu() == creatorCore;
    thread.join();
    if (!creatorStayed) continue;
    ++counted;
    sameCore += startCore.load() == creatorCore;
  }
  // A creator moved by the system while its helper starts proves nothing.
  if (counted == 0) GTEST_SKIP() << "the creator never stayed on its core";
  EXPECT_EQ(sameCore, 0) << "of " << counted << " helpers";
}

struct Span {
  std::uintptr_t begin = 0, end = 0;
};

// Whether the whole span is mapped, as /proc/self/maps tells.
bool mapped(const Span& span) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  std::uintptr_t covered = span.begin;
  for (unsigned long begin, end; std::fscanf(maps, "%lx-%lx%*[^\n]", &begin, &end) == 2;)
    if (begin <= covered && covered < end) covered = end;
  std::fclose(maps);
  return covered >= span.end;
}

// A dozen helpers at once, each with a quarter of a megabyte of locals:
// their stacks hold it, and are kept for the next helpers when they are
// joined, not unmapped then (which would stop every core of the process).
TEST(HelperThread, StacksHoldTheWorkAndOutliveTheirThreads) {
  constexpr int kHelpers = 12;
  std::mutex mutex;
  std::vector<Span> stacks;
  std::atomic<int> waiting{kHelpers};
  std::vector<HelperThread> helpers;
  for (int k = 0; k < kHelpers; ++k)
    helpers.emplace_back([&] {
      volatile char locals[256 << 10];
      std::memset(const_cast<char*>(locals), 1, sizeof locals);
      pthread_attr_t attributes;
      void* begin = nullptr;
      std::size_t size = 0;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstack(&attributes, &begin, &size);
        pthread_attr_destroy(&attributes);
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        const auto at = reinterpret_cast<std::uintptr_t>(begin);
        stacks.push_back({at, at + size});
      }
      --waiting;
      while (waiting.load() > 0) {
        // all alive at once
      }
    });
  for (HelperThread& helper : helpers) helper.join();
  ASSERT_EQ(stacks.size(), std::size_t{kHelpers});
  for (const Span& stack : stacks) {
    EXPECT_LE(stack.end - stack.begin, HelperThread::kStackBytes + 4096);
    EXPECT_TRUE(mapped(stack)) << std::hex << stack.begin << "-" << stack.end << " unmapped at the join";
  }
}

}  // namespace
}  // namespace vemo
