// QCG pictures (layout in qcg_decoder.h). A wrong magic is only shown, not refused: the data that
// follows decides. Every size in the header is checked before anything is copied or inflated: the
// raw rows and both packed streams must lie inside the file, and both unpacked ranges inside the
// picture, so neither copying nor inflation can read or write past a buffer. Bytes of the picture
// that no stream fills are cleared.
#include "graphics/codecs/qcg_decoder.h"

#include <cstring>

#include <zlib.h>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"

namespace qv {

void InflateQcgStream(QcgInflateJob* job, int k) {
  uLongf length = job->unpacked_size[k];
  job->result[k] = uncompress(job->unpacked[k], &length, job->packed[k], job->packed_size[k]);
  job->produced[k] = job->result[k] == Z_OK ? static_cast<uint32_t>(length) : 0;
}

void DispatchQcgInflate(QcgInflateJob* job) {
  WorkerJob jobs[2];
  for (WorkerJob& worker_job : jobs) {
    worker_job.code = kJobInflateHalf;
    worker_job.qcg = job;
  }
  DispatchWorkerJobs(jobs, 2);
}

void RegisterQcgJobs() {
  RegisterWorkerJob(kJobInflateHalf, [](WorkerJob& job) {
    if (job.index < 2) InflateQcgStream(job.qcg, static_cast<int>(job.index));
  });
}

namespace {

int QcgDamaged(const char* file_name) {
  ReportErrorF(kErrFileUnreadable, true, {file_name});
  return -1;
}

}  // namespace

int DecodeQcg(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name) {
  // A file shorter than its header cannot say what it holds.
  if (size < kQcgHeaderBytes) return QcgDamaged(file_name);
  ByteReader reader(data, size);
  if (reader.U32() != kQcgMagic) ErrorBox("", "File Check Error.");
  uint32_t width = reader.U32();
  uint32_t height = reader.U32();
  reader.Skip(4);
  uint32_t compression = reader.U32();
  reader.Skip(12);
  uint32_t unpacked1 = reader.U32();
  uint32_t packed1 = reader.U32();
  reader.Skip(8);
  uint32_t unpacked2 = reader.U32();
  uint32_t packed2 = reader.U32();

  if (width > static_cast<uint32_t>(kMaxImageWidth) ||
      height > static_cast<uint32_t>(kMaxImageHeight) || width == 0 || height == 0) {
    ReportScriptErrorF(kErrPictureSize, true, {file_name});
    return -1;
  }
  size_t picture_bytes = size_t{width} * height * 4;
  size_t data_bytes = size - kQcgHeaderBytes;
  if (compression == kQcgRaw && data_bytes < picture_bytes) return QcgDamaged(file_name);
  if (compression == kQcgZlib &&
      (packed1 > data_bytes || packed2 > data_bytes - packed1 || unpacked1 > picture_bytes ||
       unpacked2 > picture_bytes - unpacked1))
    return QcgDamaged(file_name);

  if (SizeCgPicture(payload, static_cast<int32_t>(width), static_cast<int32_t>(height),
                    file_name) != 0)
    return -1;
  payload->has_alpha = 1;
  uint8_t* pixels = payload->pixels;
  const uint8_t* streams = data + kQcgHeaderBytes;
  if (compression == kQcgRaw) {
    RowCopy(pixels, streams, picture_bytes);
    return 0;
  }
  if (compression != kQcgZlib) {
    // Nothing to decode: transparent rather than whatever the buffer held before.
    RowZero(pixels, picture_bytes);
    return 0;
  }

  QcgInflateJob job{{streams, streams + packed1},
                    {packed1, packed2},
                    {pixels, pixels + unpacked1},
                    {unpacked1, unpacked2},
                    {0, 0},
                    {0, 0}};
  DispatchQcgInflate(&job);
  for (int k = 0; k < 2; ++k) {
    if (job.result[k] != Z_OK) {
      ErrorBox(nullptr, "Uncompress Status Error %d.", {k + 1});
      return -1;
    }
  }
  // A stream that gave less than its size, and sizes that leave the end of the picture out.
  RowZero(pixels + job.produced[0], unpacked1 - job.produced[0]);
  RowZero(pixels + unpacked1 + job.produced[1], unpacked2 - job.produced[1]);
  RowZero(pixels + unpacked1 + unpacked2, picture_bytes - unpacked1 - unpacked2);
  return 0;
}

int LoadQcg(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  return DecodeLocatedFile(locator, payload, file_name, DecodeQcg);
}

}  // namespace qv
