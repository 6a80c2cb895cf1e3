// background.h over std::thread, which both the POSIX and the Windows builds have.
#include "platform/background.h"

#include <system_error>

namespace gp {

bool BackgroundWork::start(std::function<void()> work) {
  join();
  try {
    thread_ = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void BackgroundWork::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace gp
