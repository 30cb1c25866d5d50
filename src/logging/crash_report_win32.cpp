// Writes a backtrace to the log when the host crashes or aborts, and dump files on request.
#include <windows.h>
// Needs <windows.h> first.
#include <dbghelp.h>

#include <csignal>
#include <cstdio>

#include "logging/log_file.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"

namespace logging {
namespace {

constexpr DWORD kAbortCode = ~DWORD{SIGABRT};
constexpr size_t kMaxReportSize = 4095;
constexpr int kMaxFrames = 129;
constexpr ULONG kMaxSymbolName = 256;

constexpr std::pair<DWORD, const char*> kExceptionNames[] = {
    {EXCEPTION_GUARD_PAGE, "GUARD_PAGE"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "DATATYPE_MISALIGNMENT"},
    {EXCEPTION_BREAKPOINT, "BREAKPOINT"},
    {EXCEPTION_SINGLE_STEP, "SINGLE_STEP"},
    {EXCEPTION_ACCESS_VIOLATION, "ACCESS_VIOLATION"},
    {EXCEPTION_IN_PAGE_ERROR, "IN_PAGE_ERROR"},
    {EXCEPTION_INVALID_HANDLE, "INVALID_HANDLE"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "ILLEGAL_INSTRUCTION"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_INVALID_DISPOSITION, "INVALID_DISPOSITION"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "FLT_UNDERFLOW"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "INT_OVERFLOW"},
    {EXCEPTION_PRIV_INSTRUCTION, "PRIV_INSTRUCTION"},
    {EXCEPTION_STACK_OVERFLOW, "STACK_OVERFLOW"},
    {kAbortCode, "SIGABRT"},
};

const char* ExceptionName(DWORD code) {
  for (const auto& [known, name] : kExceptionNames) {
    if (known == code) return name;
  }
  return "UNKNOWN";
}

void* AsPointer(DWORD64 address) { return reinterpret_cast<void*>(address); }

/// Module paths, each with an address inside that module.
using ModuleTable = std::map<std::string, DWORD64>;

std::string DescribeFrame(DWORD64 counter, ModuleTable& modules) {
  const HANDLE process = GetCurrentProcess();
  std::string module = "external code";
  const char* name = "??";
  DWORD64 start = counter;
  DWORD64 base = 0;
  SYMBOL_INFO_PACKAGE symbol{.si = {.SizeOfStruct = sizeof(SYMBOL_INFO), .MaxNameLen = kMaxSymbolName}};

  if (const std::string path = platform::ModulePath(AsPointer(counter)); !path.empty()) {
    modules[path] = counter;
    module = platform::BaseName(path);
    base = SymGetModuleBase64(process, counter);
    if (DWORD64 offset = 0; SymFromAddr(process, counter, &offset, &symbol.si)) {
      name = symbol.si.Name;
      start = symbol.si.Address;
    }
  }
  return platform::Format("%20s: %p %p + 0x%llx %s\n", module.c_str(), AsPointer(counter), AsPointer(start - base),
                          counter - start, name);
}

std::string Backtrace(CONTEXT context, ModuleTable& modules) {
  STACKFRAME64 frame{};
  frame.AddrPC = {.Offset = context.Rip, .Mode = AddrModeFlat};
  frame.AddrFrame = {.Offset = context.Rbp, .Mode = AddrModeFlat};
  frame.AddrStack = {.Offset = context.Rsp, .Mode = AddrModeFlat};
  std::string text;
  for (int number = 0; number < kMaxFrames; ++number) {
    if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame, &context, nullptr,
                     SymFunctionTableAccess64, SymGetModuleBase64, nullptr)) {
      break;
    }
    text += platform::Format("%-2d ", number) + DescribeFrame(frame.AddrPC.Offset, modules);
  }
  return text;
}

std::string ListModules(const ModuleTable& modules) {
  std::string text = platform::Format("Modules:\n   %20s  %s\n", "Name", "Version");
  int number = 0;
  for (const auto& [path, address] : modules) {
    text += platform::Format("%-2d %20s: %s\n", ++number, std::string(platform::BaseName(path)).c_str(),
                             QLogFile::GetModuleVersion(AsPointer(address)).c_str());
  }
  return text;
}

void Report(EXCEPTION_POINTERS* exception) try {
  if (QLogFile* log = QLogFile::Instance()) log->CrashReport(exception);
} catch (const std::exception&) {
  // The crash goes on without a report.
}

}  // namespace

/// Keeps the hooks installed while the module is loaded.
struct CrashHooks {
  const LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = SetUnhandledExceptionFilter(QLogFile::OnUnhandledException);
  void (*const previous_abort)(int) = std::signal(SIGABRT, QLogFile::OnAbortSignal);
  std::atomic_flag reported;

  ~CrashHooks() {
    // A hook that someone else has installed since then stays.
    const auto filter = SetUnhandledExceptionFilter(previous_filter);
    if (filter != QLogFile::OnUnhandledException) SetUnhandledExceptionFilter(filter);
    const auto handler = std::signal(SIGABRT, previous_abort);
    if (handler != QLogFile::OnAbortSignal) std::signal(SIGABRT, handler);
  }
};

extern "C" {
CrashHooks g_crash_hooks __attribute__((init_priority(101)));  // Before every other static object.
}

long QLogFile::OnUnhandledException(EXCEPTION_POINTERS* exception) {
  // After a stack overflow there is no stack left to report with.
  const bool overflow = exception->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW;
  if (!overflow && !g_crash_hooks.reported.test_and_set()) Report(exception);
  if (g_crash_hooks.previous_filter) g_crash_hooks.previous_filter(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

void QLogFile::OnAbortSignal(int) {
  std::signal(SIGABRT, OnAbortSignal);
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{.ExceptionCode = kAbortCode};
  EXCEPTION_POINTERS exception{&record, &context};
  Report(&exception);
}

void QLogFile::CrashReport(EXCEPTION_POINTERS* exception) {
  SymInitialize(GetCurrentProcess(), nullptr, TRUE);
  SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME);

  const uint32_t code = exception->ExceptionRecord->ExceptionCode;
  std::string report =
      platform::Format("Crash report\nException code: %s(0x%08x)\nTriggered by thread: %u\nBacktrace:\n",
                       ExceptionName(code), code, platform::ThreadId());
  ModuleTable modules;
  report += Backtrace(*exception->ContextRecord, modules);
  report += ListModules(modules);
  report.resize(std::min(report.size(), kMaxReportSize));

  WriteRaw(report);
  if (config_.copy_to_stdout) {
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
  }
  CloseFile();
  SymCleanup(GetCurrentProcess());
}

void QLogFile::WriteMinidump(EXCEPTION_POINTERS* exception) {
  if (config_.dump_path_template.empty()) return;
  SetDateVariables(Now());
  const std::string path = ExpandTemplate(config_.dump_path_template, variables_);
  platform::CreateParentFolders(path);
  const HANDLE file =
      CreateFileW(platform::ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  MINIDUMP_EXCEPTION_INFORMATION information{GetCurrentThreadId(), exception, TRUE};
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithFullMemory,
                    exception ? &information : nullptr, nullptr, nullptr);
  CloseHandle(file);
}

}  // namespace logging
