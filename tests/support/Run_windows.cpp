// The Windows form of the helper: the program is started with CreateProcessW, no shell between,
// its standard output and error going to files, its standard input the null device.
#include "tests/support/Run.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace testsupport {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), length);
    return result;
}

// Quotes one argument so that the C runtime's command-line parser gives it back unchanged:
// backslashes count only before a quote, where each is doubled and the quote escaped.
void appendQuoted(std::wstring& commandLine, const std::wstring& argument) {
    if (!commandLine.empty()) commandLine += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = 2 * backslashes + 1;
        commandLine.append(backslashes, L'\\');
        backslashes = 0;
        commandLine += c;
    }
    commandLine.append(2 * backslashes, L'\\');
    commandLine += L'"';
}

HANDLE openFile(const std::wstring& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void closeHandle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// Text streams end lines in CR LF here: each becomes "\n", as on POSIX, and a bare LF shows.
std::string withPortableLineEnds(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            result += "\\n";
            continue;
        }
        result += text[i];
    }
    return result;
}

}  // namespace

const char* unsupportedReason(const RunOptions& options) {
    if (options.fileSizeLimit >= 0) return "Windows has no per-process file-size limit";
    if (options.stdoutTo == Stdout::deviceFull) return "Windows has no device that is always full";
    if (options.stdoutTo == Stdout::pipe) {
        return "a file another program holds open cannot be cut short on Windows, which is what "
               "a paused pipe is for";
    }
    if (!options.environment.empty()) return "the helper sets no environment for a program here";
    return nullptr;
}

struct StartedProgram::State {
    ScratchDir capture;
    PROCESS_INFORMATION process{};
    bool started = false;
    std::thread feeder;  // writes stdinBytes into the pipe while the program runs
};

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options)
    : state_(new State) {
    if (unsupportedReason(options) != nullptr) return;
    std::wstring commandLine;
    appendQuoted(commandLine, wide(program));
    for (const std::string& arg : args) appendQuoted(commandLine, wide(arg));

    // The child's ends: standard input, output and error. A null handle is a closed stream.
    HANDLE ends[3] = {nullptr, nullptr, nullptr};
    HANDLE feedEnd = nullptr;
    if (options.stdinBytes) {
        if (!CreatePipe(&ends[0], &feedEnd, nullptr, 0)) std::abort();
    } else if (!options.stdinClosed) {
        ends[0] = openFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    }
    switch (options.stdoutTo) {
        case Stdout::captured:
            ends[1] = openFile(wide(state_->capture.file("stdout")), GENERIC_WRITE, CREATE_ALWAYS);
            break;
        case Stdout::closed:
        case Stdout::deviceFull:
        case Stdout::pipe:
            break;
        case Stdout::brokenPipe: {
            HANDLE readEnd = nullptr;
            if (!CreatePipe(&readEnd, &ends[1], nullptr, 0)) std::abort();
            CloseHandle(readEnd);
            break;
        }
    }
    ends[2] = openFile(wide(state_->capture.file("stderr")), GENERIC_WRITE, CREATE_ALWAYS);

    // Only while the child is created are its ends inheritable, so that no other program
    // started meanwhile holds on to them (a pipe would then never see its end).
    for (HANDLE end : ends) {
        if (end != nullptr) SetHandleInformation(end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ends[0];
    startup.hStdOutput = ends[1];
    startup.hStdError = ends[2];
    const std::wstring workDir = wide(options.workDir);
    state_->started = CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr,
                                     TRUE, 0, nullptr, workDir.empty() ? nullptr : workDir.c_str(),
                                     &startup, &state_->process) != 0;
    for (HANDLE& end : ends) closeHandle(end);

    if (feedEnd != nullptr) {
        state_->feeder = std::thread([bytes = *options.stdinBytes, feedEnd]() mutable {
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                DWORD written = 0;
                if (!WriteFile(feedEnd, bytes.data() + sent, DWORD(bytes.size() - sent), &written,
                               nullptr) ||
                    written == 0) {
                    break;  // the program closed its input
                }
                sent += written;
            }
            CloseHandle(feedEnd);
        });
    }
}

StartedProgram::~StartedProgram() {
    finish();
    delete state_;
}

void StartedProgram::readOut(std::size_t) {}

RunResult StartedProgram::finish() {
    RunResult result;
    if (state_->started) {
        DWORD exitCode = 0;
        if (WaitForSingleObject(state_->process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(state_->process.hProcess, &exitCode)) {
            result.exitStatus = int(exitCode);
        }
        closeHandle(state_->process.hThread);
        closeHandle(state_->process.hProcess);
        state_->started = false;
    }
    if (state_->feeder.joinable()) state_->feeder.join();
    result.out = withPortableLineEnds(readFile(state_->capture.file("stdout")));
    result.err = withPortableLineEnds(readFile(state_->capture.file("stderr")));
    return result;
}

const char* makeFifo(const std::string&) {
    return "Windows has no FIFOs in its file system";
}

const char* makeNullDeviceCopy(const std::string&) {
    return "Windows has no device nodes in its file system";
}

const char* makeSymbolicLink(const std::string& target, const std::string& link) {
    // Making one needs a privilege or developer mode, and wine reports success without one.
    CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (GetFileAttributesW(wide(link).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return "this Windows does not let the test make a symbolic link";
    }
    return nullptr;
}

const char* standardInputPath(std::string&) {
    return "Windows has no path for a program's standard input";
}

const char* rawBytePathsUnsupported() {
    return "Windows names are UTF-16 and hold no control characters";
}

const char* platformHelpOption() { return "/?"; }

std::string characterDevicePath() { return "NUL"; }

ScratchDir::ScratchDir() {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            temporary / ("varnop-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.u8string();
            return;
        }
    }
    std::abort();
}

OverlayMount::OverlayMount(const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&)
    : notPossible_("Windows has no overlay mounts") {}

OverlayMount::~OverlayMount() = default;

MemoryMount::MemoryMount(const std::string&) : notPossible_("Windows has no mounts on folders") {}

MemoryMount::~MemoryMount() = default;

bool runningAsRoot() { return false; }

// No one is above a read-only attribute: the tests' own user will do.
const char* runAsOrdinaryUser(std::string&, std::vector<std::string>&, const std::string&) {
    return nullptr;
}

}  // namespace testsupport
