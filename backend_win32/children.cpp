// The registry of child processes: process handles kept by process id until
// the child's exit has been seen.
#include <map>

#include "backend_win32/state.h"

using namespace vtx;

namespace {

std::map<int, HANDLE> g_children;

}  // namespace

extern "C" {

int vt_win32_register_child(int pid, void* handle) {
  Lock lock(mu());
  g_children[pid] = static_cast<HANDLE>(handle);
  return 0;
}

int vt_win32_child_exited(int pid, int* status) {
  Lock lock(mu());
  auto it = g_children.find(pid);
  if (it == g_children.end()) return -1;
  DWORD code = 0;
  if (!GetExitCodeProcess(it->second, &code)) return -1;
  if (code == STILL_ACTIVE) return 0;
  if (status != nullptr) *status = static_cast<int>(code & 0xFF);
  CloseHandle(it->second);
  g_children.erase(it);
  return pid;
}

int vt_win32_kill_child(int pid) {
  Lock lock(mu());
  auto it = g_children.find(pid);
  if (it != g_children.end()) {
    return TerminateProcess(it->second, 1) ? 0 : -1;
  }
  HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return -1;
  const bool ok = TerminateProcess(h, 1) != 0;
  CloseHandle(h);
  return ok ? 0 : -1;
}

}  // extern "C"
