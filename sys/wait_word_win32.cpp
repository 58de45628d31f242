// wait_word_os.h on Windows: WaitOnAddress on the word.
#include <windows.h>

#include "sys/wait_word_os.h"

namespace torvane {

void sleep_while(const std::atomic<uint32_t>* word, uint32_t seen) {
  WaitOnAddress(const_cast<std::atomic<uint32_t>*>(word), &seen, sizeof seen,
                INFINITE);
}

void wake_sleepers(std::atomic<uint32_t>* word, bool all) {
  if (all) {
    WakeByAddressAll(word);
  } else {
    WakeByAddressSingle(word);
  }
}

}  // namespace torvane
