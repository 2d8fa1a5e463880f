#include "tests/support/Interrupt.h"

#include <windows.h>

#include <filesystem>
#include <string>

namespace testsupport {

namespace {

// How interrupt_child.exe says that the console would not send the event.
constexpr DWORD kCannotSend = 124;
// The status of a process that a console interruption ended.
constexpr DWORD kInterruptedStatus = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

}  // namespace

const std::vector<Interruption>& interruptions() {
    static const std::vector<Interruption> all = {
        {"Ctrl-C", CTRL_C_EVENT}, {"Ctrl-Break", CTRL_BREAK_EVENT}};
    return all;
}

Ending interruptWhileWriting(const ScratchDir& folder, const Interruption& interruption,
                             bool ignoredByCaller) {
    Ending ending;
    if (ignoredByCaller && interruption.id == CTRL_BREAK_EVENT) {
        ending.notPossible = "Windows lets no caller ignore Ctrl-Break";
        return ending;
    }
    // The child gets a console of its own, without a window, and sends the event to itself
    // there, so that nothing else on this console is interrupted.
    std::wstring commandLine = L"interrupt_child " + std::to_wstring(interruption.id) +
                               (ignoredByCaller ? L" 1" : L" 0");
    const std::wstring program = std::filesystem::u8path(INTERRUPT_CHILD_PROGRAM).wstring();
    const std::wstring workDir = std::filesystem::u8path(folder.path()).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, workDir.c_str(), &startup, &process)) {
        return ending;
    }
    DWORD exitCode = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &exitCode)) {
        ending.byInterruption = exitCode == kInterruptedStatus;
        ending.exitStatus = int(exitCode);
        if (exitCode == kCannotSend) ending.notPossible = "this console cannot send it (wine)";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ending;
}

const std::vector<Crash>& crashes() {
    static const std::vector<Crash> none;
    return none;
}

Ending crashWhileWriting(const ScratchDir&, const Crash&) {
    Ending ending;
    ending.notPossible = "a crash on Windows is no signal";
    return ending;
}

}  // namespace testsupport
