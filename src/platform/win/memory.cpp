// The Windows side of memory.h: the physical memory (GlobalMemoryStatusEx), lowered to
// the process's or the job's memory limit when the process runs in a job that sets one,
// and to the address space a 32-bit process has.
#include "platform/memory.h"

#include "platform/win/windows_p.h"

namespace gp {

uint64_t memoryForProcess() {
  uint64_t bytes = 0;
  auto lower = [&](uint64_t limit) {
    if (limit > 0 && (bytes == 0 || limit < bytes)) bytes = limit;
  };
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    lower(status.ullTotalPhys);
    lower(status.ullTotalVirtual);
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)) {
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) lower(job.ProcessMemoryLimit);
    if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) lower(job.JobMemoryLimit);
  }
  return bytes ? bytes : uint64_t(1) << 30;
}

}  // namespace gp
