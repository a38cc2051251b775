#include "graphics/worker_pool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <thread>  // also its clocks: <chrono> itself holds text the game's code page lacks
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/startup.h"
#include "graphics/codecs/qcg_decoder.h"
#include "graphics/kernels/row_ops.h"

namespace qv {
namespace {

TEST(WorkerBands, CoverEveryRowOnce) {
  for (int n : {1, 2, 3, 4, 8}) {
    for (uint32_t rows : {0u, 1u, 3u, 7u, 720u, 4000000000u}) {
      EXPECT_EQ(BandStart(0, n, rows), 0u);
      EXPECT_EQ(BandStart(n, n, rows), rows);
      for (int i = 0; i < n; ++i) EXPECT_LE(BandStart(i, n, rows), BandStart(i + 1, n, rows));
    }
  }
  // Fewer rows than workers: some bands are empty.
  EXPECT_EQ(BandStart(1, 4, 2), 0u);
  EXPECT_EQ(BandStart(2, 4, 2), 1u);
}

// A failed assertion leaves a test early: the workers still stop, so the program can end.
struct StopAtEnd {
  ~StopAtEnd() { StopWorkers(); }
};

// A job that counts its runs in the slot of its place and notes the round that dispatched it.
constexpr uint32_t kJobCountRuns = 7001;
struct RunCount {
  std::atomic<int> runs{0};
  std::atomic<uint32_t> round{0};
};
void JobCountRuns(WorkerJob& job) {
  RunCount& slot = reinterpret_cast<RunCount*>(job.output)[job.index];
  slot.runs.fetch_add(1);
  slot.round.store(job.first_row);
}

// More jobs than workers, dispatch after dispatch, each over its own array: every job runs once,
// in its own dispatch, whatever the number of threads that take part (a worker that wakes late
// must not take a job of a dispatch that has ended). A negative count starts that many workers
// as the engine's start-up does, so that the first dispatches run while they are being made.
TEST(WorkerPool, EveryJobRunsOnceInItsOwnDispatch) {
  StopAtEnd stop_at_end;
  ASSERT_EQ(RegisterWorkerJob(kJobCountRuns, JobCountRuns), 0);
  const int configured = gSystemCaps.worker_count;
  for (int threads : {0, 2, 4, 8, -4}) {
    SCOPED_TRACE(threads);
    if (threads > 0) ASSERT_EQ(StartWorkers(threads), 0);
    if (threads < 0) {
      gSystemCaps.worker_count = -threads;
      ASSERT_EQ(StartWorkerThreads(), 0);
      gSystemCaps.worker_count = configured;
    }
    for (uint32_t round = 1; round <= 200; ++round) {
      const int count = 1 + static_cast<int>(round * 7 % kMaxDispatchJobs);
      std::vector<RunCount> slots(static_cast<size_t>(count));
      WorkerJob model;
      model.code = kJobCountRuns;
      model.output = reinterpret_cast<uint8_t*>(slots.data());
      std::vector<WorkerJob> jobs(static_cast<size_t>(count), model);
      for (WorkerJob& job : jobs) job.first_row = round;
      DispatchWorkerJobs(jobs.data(), count);
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(slots[i].runs.load(), 1) << "round " << round << " job " << i;
        ASSERT_EQ(slots[i].round.load(), round);
      }
    }
    StopWorkers();
  }
}

// A job that waits until every other job of its dispatch is done: the last one, which a worker
// takes first. With one worker, the dispatcher runs all the rest meanwhile, so it never waits
// long; a pool where the dispatcher left jobs to a worker that holds one would hang here (the job
// gives up after ten seconds and says so).
constexpr uint32_t kJobWaitForOthers = 7003;
struct WaitingDispatch {
  std::atomic<int> others_done{0};
  std::atomic<bool> gave_up{false};
};
void JobWaitForOthers(WorkerJob& job) {
  auto* dispatch = reinterpret_cast<WaitingDispatch*>(job.output);
  if (job.index + 1 < job.end_row) {
    dispatch->others_done.fetch_add(1);
    return;
  }
  for (int64_t spins = 0; dispatch->others_done.load() + 1 < static_cast<int>(job.end_row);
       ++spins) {
    if (spins > 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (spins > 20000) {
      dispatch->gave_up.store(true);
      return;
    }
  }
}

TEST(WorkerPool, AJobAWorkerHoldsDoesNotHoldUpTheOthers) {
  StopAtEnd stop_at_end;
  ASSERT_EQ(RegisterWorkerJob(kJobWaitForOthers, JobWaitForOthers), 0);
  ASSERT_EQ(StartWorkers(2), 0);
  for (int round = 0; round < 50; ++round) {
    WaitingDispatch dispatch;
    WorkerJob jobs[kMaxDispatchJobs];
    for (WorkerJob& job : jobs) {
      job.code = kJobWaitForOthers;
      job.output = reinterpret_cast<uint8_t*>(&dispatch);
      job.end_row = kMaxDispatchJobs;  // the jobs' count
    }
    DispatchWorkerJobs(jobs, kMaxDispatchJobs);
    ASSERT_FALSE(dispatch.gave_up.load()) << "round " << round;
    ASSERT_EQ(dispatch.others_done.load(), kMaxDispatchJobs - 1);
  }
  StopWorkers();
}

// A code nobody entered does nothing; entering a code again replaces its function.
TEST(WorkerPool, JobsAreFoundByTheirCode) {
  RunCount slot;
  WorkerJob job;
  job.output = reinterpret_cast<uint8_t*>(&slot);
  job.first_row = 3;
  job.code = 7002;
  RunWorkerJob(job);
  EXPECT_EQ(slot.runs.load(), 0);
  ASSERT_EQ(RegisterWorkerJob(7002, [](WorkerJob&) {}), 0);
  ASSERT_EQ(RegisterWorkerJob(7002, JobCountRuns), 0);
  RunWorkerJob(job);
  EXPECT_EQ(slot.runs.load(), 1);
  EXPECT_EQ(slot.round.load(), 3u);
}

// Two zlib streams of the two halves of some pixels, as a QCG file holds them.
struct TwoStreams {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> packed[2];

  explicit TwoStreams(size_t bytes) : pixels(bytes) {
    for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 251);
    Pack(0, pixels.data(), bytes / 2);
    Pack(1, pixels.data() + bytes / 2, bytes - bytes / 2);
  }
  void Pack(int k, const uint8_t* data, uLong size) {
    uLongf length = compressBound(size);
    packed[k].resize(length);
    compress(packed[k].data(), &length, data, size);
    packed[k].resize(length);
  }
  QcgInflateJob Job(uint8_t* out) {
    const uint32_t half = static_cast<uint32_t>(pixels.size() / 2);
    return QcgInflateJob{
        {packed[0].data(), packed[1].data()},
        {static_cast<uint32_t>(packed[0].size()), static_cast<uint32_t>(packed[1].size())},
        {out, out + half},
        {half, static_cast<uint32_t>(pixels.size()) - half},
        {0, 0},
        {-1, -1}};
  }
};

// The two streams inflate to the same bytes on the calling thread and on the workers; each worker
// reports its own stream's result.
TEST(WorkerPool, InflatesBothStreamsWithAndWithoutThreads) {
  TwoStreams streams(64 * 48 * 4);
  for (int threads : {0, 2, 4}) {
    SCOPED_TRACE(threads);
    if (threads) ASSERT_EQ(StartWorkers(threads), 0);
    std::vector<uint8_t> out(streams.pixels.size(), 0);
    QcgInflateJob job = streams.Job(out.data());
    DispatchQcgInflate(&job);
    EXPECT_EQ(out, streams.pixels);
    EXPECT_EQ(job.result[0], Z_OK);
    EXPECT_EQ(job.result[1], Z_OK);
    StopWorkers();
  }
}

TEST(WorkerPool, ABrokenStreamIsReportedByItsWorker) {
  TwoStreams streams(1000);
  streams.packed[1][2] ^= 0xFF;
  ASSERT_EQ(StartWorkers(2), 0);
  std::vector<uint8_t> out(streams.pixels.size());
  QcgInflateJob job = streams.Job(out.data());
  DispatchQcgInflate(&job);
  EXPECT_EQ(job.result[0], Z_OK);
  EXPECT_NE(job.result[1], Z_OK);
  StopWorkers();
}

// A run that is stopping still gets every dispatch back, without running the jobs.
TEST(WorkerPool, DispatchAfterStopReturnsWithoutWork) {
  TwoStreams streams(1000);
  ASSERT_EQ(StartWorkers(4), 0);
  StopFlag = 1;
  std::vector<uint8_t> out(streams.pixels.size(), 0);
  for (int round = 0; round < 3; ++round) {
    QcgInflateJob job = streams.Job(out.data());
    DispatchQcgInflate(&job);
  }
  EXPECT_EQ(out, std::vector<uint8_t>(streams.pixels.size(), 0));
  StopFlag = 0;
  StopWorkers();
  StopWorkers();  // a second stop is harmless
}

// Box downscale by a whole factor, the band split over the workers: 2 takes the row primitive's
// 2 x 2 average, 3 the truncated mean of 3 x 3 blocks, 1 copies.
TEST(WorkerPool, BoxDownscale) {
  constexpr uint32_t kSourceWidth = 12, kSourceHeight = 9;
  std::vector<uint8_t> source(kSourceWidth * kSourceHeight * 4);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + i / 7);
  for (uint32_t factor : {1u, 2u, 3u}) {
    const uint32_t width = kSourceWidth / factor, height = kSourceHeight / factor;
    std::vector<uint8_t> expected(width * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
      if (factor == 2) {
        RowHalve(&expected[y * width * 4], &source[2 * y * kSourceWidth * 4], kSourceWidth, width);
        continue;
      }
      for (uint32_t x = 0; x < width * 4; ++x) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < factor; ++i)
          for (uint32_t j = 0; j < factor; ++j)
            sum += source[((factor * y + i) * kSourceWidth + factor * (x / 4) + j) * 4 + x % 4];
        expected[y * width * 4 + x] = static_cast<uint8_t>(sum / (factor * factor));
      }
    }
    for (int workers : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "factor " << factor << ", workers " << workers);
      std::vector<uint8_t> out(expected.size(), 0xEE);
      WorkerJob jobs[3];
      for (int i = 0; i < workers; ++i) {
        jobs[i].code = kJobBoxDownscale;
        jobs[i].first_row = BandStart(i, workers, height);
        jobs[i].end_row = BandStart(i + 1, workers, height);
        jobs[i].source_row_pixels = kSourceWidth;
        jobs[i].output_width = width;
        jobs[i].output = out.data();
        jobs[i].source = source.data();
      }
      ASSERT_EQ(StartWorkers(workers), 0);
      DispatchWorkerJobs(jobs, workers);
      StopWorkers();
      EXPECT_EQ(out, expected);
    }
  }
}

}  // namespace
}  // namespace qv
