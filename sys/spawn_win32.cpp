// The Windows half of spawn.h: CreateProcessW with a command line quoted by
// the C runtime's rules, an anonymous pipe, and handles passed by an
// explicit list so that the child inherits nothing else.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "sys/spawn.h"
#include "sys/spawn_os.h"
#include "sys/win32_text.h"

namespace torvane {

namespace {

std::string env_utf8(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(got);
  return narrow(value);
}

// One argument as the C runtime's command-line parser reads it back.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// An inheritable copy of this process's standard handle `which`, or null.
HANDLE inheritable_std(DWORD which) {
  HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0,
                       TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

}  // namespace

bool is_program_file(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string program_search_path() { return env_utf8(L"PATH"); }

// A name with an extension is taken as it is.
std::string program_extensions(const std::string& name) {
  if (name.find('.') != std::string::npos) return "";
  const std::string pathext = env_utf8(L"PATHEXT");
  return pathext.empty() ? ".COM;.EXE" : pathext;
}

// An empty element is passed over.
std::string program_in_dir(const std::string& dir, const std::string& name) {
  if (dir.empty()) return "";
  return dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + name;
}

bool Child::start(const std::vector<std::string>& argv, ChildOutput output,
                  std::string& err, int /*pass_fd: POSIX only*/) {
  if (argv.empty()) {
    err = "no program to start";
    return false;
  }
  if (process_ != nullptr || waited_) {
    err = "child already started";
    return false;
  }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (output != ChildOutput::kInherit) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) {
      err = "cannot create a pipe: " + win32_error_text(GetLastError());
      return false;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE in = inheritable_std(STD_INPUT_HANDLE);
  HANDLE out = write_end != nullptr ? write_end
                                    : inheritable_std(STD_OUTPUT_HANDLE);
  HANDLE errh = output == ChildOutput::kPipeWithStderr
                    ? write_end
                    : inheritable_std(STD_ERROR_HANDLE);
  std::vector<HANDLE> handles;
  for (HANDLE h : {in, out, errh}) {
    bool seen = false;
    for (HANDLE k : handles) seen = seen || k == h;
    if (h != nullptr && !seen) handles.push_back(h);
  }
  auto close_ours = [&] {
    for (HANDLE h : handles)
      if (h != read_end) CloseHandle(h);
  };

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &size) ||
      (!handles.empty() &&
       !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                  handles.data(),
                                  handles.size() * sizeof(HANDLE), nullptr,
                                  nullptr))) {
    err = "cannot start " + argv[0] + ": " + win32_error_text(GetLastError());
    close_ours();
    if (read_end != nullptr) CloseHandle(read_end);
    return false;
  }

  std::wstring line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += L' ';
    append_quoted(line, widen(a));
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = errh;
  si.lpAttributeList = attrs;
  // A job that ends its processes when its last handle closes; the child
  // starts suspended, so that it starts nothing before it is in the job.
  HANDLE job = nullptr;
  if (own_group_ || die_with_parent_) {
    job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr)
      SetInformationJobObject(job, JobObjectExtendedLimitInformation,
                              &limits, sizeof limits);
  }
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(
      widen(argv[0]).c_str(), line.data(), nullptr, nullptr,
      handles.empty() ? FALSE : TRUE,
      EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT |
          (job != nullptr ? CREATE_SUSPENDED : 0) |
          // A window program has no console to share: a console child
          // would open a console window of its own over the window.
          (GetConsoleWindow() == nullptr ? CREATE_NO_WINDOW : 0),
      nullptr, nullptr, &si.StartupInfo, &pi);
  const DWORD code = GetLastError();
  DeleteProcThreadAttributeList(attrs);
  close_ours();
  if (!started) {
    if (read_end != nullptr) CloseHandle(read_end);
    if (job != nullptr) CloseHandle(job);
    err = "cannot start " + argv[0] + ": " + win32_error_text(code);
    return false;
  }
  if (job != nullptr) {
    if (!AssignProcessToJobObject(job, pi.hProcess)) {
      CloseHandle(job);  // the child runs on, as one without a group
      job = nullptr;
    }
    ResumeThread(pi.hThread);
  }
  job_ = job;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pipe_ = read_end;
  return true;
}

Child::Fill Child::fill(const std::atomic<bool>* cancel) {
  if (pipe_ == nullptr || eof_) return Fill::kEnd;
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  HANDLE pipe = static_cast<HANDLE>(pipe_);
  if (cancel != nullptr) {
    // An anonymous pipe cannot be waited on: look how much is there.
    while (true) {
      if (cancel->load()) {
        cancelled_ = true;
        return Fill::kCancelled;
      }
      DWORD ready = 0;
      if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) ||
          ready > 0)
        break;  // output, or the end of it: ReadFile tells which
      Sleep(kCancelPollMs);
    }
  }
  char chunk[65536];
  DWORD n = 0;
  if (!ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) || n == 0) {
    eof_ = true;  // ERROR_BROKEN_PIPE: every writer has gone
    return Fill::kEnd;
  }
  buf_.append(chunk, n);
  return Fill::kData;
}

Ready Child::read_ready(std::string& out) {
  if (pipe_ == nullptr || eof_) return Ready::kEnd;
  HANDLE pipe = static_cast<HANDLE>(pipe_);
  DWORD ready = 0;
  if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) &&
      ready == 0)
    return Ready::kNothing;
  // Output, or the end of it: ReadFile tells which.
  char chunk[65536];
  DWORD n = 0;
  if (!ReadFile(pipe, chunk, ready < sizeof chunk ? ready : sizeof chunk, &n,
                nullptr) ||
      n == 0) {
    eof_ = true;
    return Ready::kEnd;
  }
  out.append(chunk, n);
  return Ready::kData;
}

int Child::ready_fd() const { return -1; }

void Child::stop_group(bool /*kill: no gentler way here*/) {
  if (job_ != nullptr) TerminateJobObject(static_cast<HANDLE>(job_), 128 + 9);
}

bool Child::group_running() const {
  if (job_ == nullptr) return false;
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  return QueryInformationJobObject(static_cast<HANDLE>(job_),
                                   JobObjectBasicAccountingInformation, &info,
                                   sizeof info, nullptr) &&
         info.ActiveProcesses > 0;
}

bool Child::try_wait(int& status) {
  if (!waited_ && (process_ == nullptr ||
                   WaitForSingleObject(static_cast<HANDLE>(process_), 0) !=
                       WAIT_OBJECT_0))
    return false;
  status = reap();
  return true;
}

void Child::kill() {
  if (process_ != nullptr && !waited_)
    TerminateProcess(static_cast<HANDLE>(process_), 128 + 9);
}

void Child::terminate() { kill(); }

int Child::wait() {
  if (pipe_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(pipe_));
    pipe_ = nullptr;
  }
  const int status = reap();
  if (job_ != nullptr) {  // closing the job ends what is left in it
    CloseHandle(static_cast<HANDLE>(job_));
    job_ = nullptr;
  }
  return status;
}

int Child::reap() {
  if (waited_) return status_;
  if (process_ == nullptr) return -1;
  waited_ = true;
  HANDLE h = static_cast<HANDLE>(process_);
  DWORD code = 0;
  if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(h, &code))
    status_ = -1;
  else  // a crash's NTSTATUS does not fit the 0-255 of an exit status
    status_ = code > 255 ? 255 : static_cast<int>(code);
  CloseHandle(h);
  process_ = nullptr;
  return status_;
}

}  // namespace torvane
